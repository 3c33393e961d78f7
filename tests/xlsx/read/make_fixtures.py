"""Fixtures of the reading tests, made at test time.

usage: make_fixtures.py <kind> <output> [args...]
kinds:
  duplicate <out>         two entries with exactly the same name
  bzip2 <out>             a workbook whose sheet part is compressed with bzip2
  dirattr <out>           an entry without a trailing slash marked as a folder (0x10)
  bomb <out> <mib>        a workbook whose sheet part inflates to <mib> MiB of zeros
  lying <out> <mib>       the same, with the directory declaring a 100-byte part
  stored <out> <mib>      the same sheet part stored uncompressed: a file of <mib> MiB
  openpyxl <out>          a workbook written by openpyxl
  dump <in>               prints what openpyxl reads from a workbook, as JSON
  big <out> <rows> <cols> a numbers-and-text sheet for the benchmark
  texts <out> <rows> <cols> a sheet of texts only, each one different, for the benchmark
  wordy <out> <rows> <cols> short texts of 10-30 characters (about one in ten CJK) and two number
                          columns, written by openpyxl (inline strings), for the benchmark
  wordysst <out> <rows> <cols> the same cells with a shared-string table, one text in eight a repeat
  seeds <dir>             the fuzz corpus seeds: the fixtures above, small ones
"""
import json
import struct
import sys
import zipfile

MAIN = "http://schemas.openxmlformats.org/spreadsheetml/2006/main"
REL = "http://schemas.openxmlformats.org/officeDocument/2006/relationships"
WORKBOOK = ('<workbook xmlns="%s" xmlns:r="%s"><sheets>'
            '<sheet name="S" sheetId="1" r:id="rId1"/></sheets></workbook>' % (MAIN, REL))
RELS = ('<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
        '<Relationship Id="rId1" Type="%s/worksheet" Target="worksheets/sheet1.xml"/>'
        '</Relationships>' % REL)
SHEET = '<worksheet xmlns="%s"><sheetData><row r="1"><c r="A1"><v>1</v></c></row></sheetData></worksheet>' % MAIN


def write_base(zf, sheet=True):
    zf.writestr("xl/workbook.xml", WORKBOOK)
    zf.writestr("xl/_rels/workbook.xml.rels", RELS)
    if sheet:
        zf.writestr("xl/worksheets/sheet1.xml", SHEET)


def duplicate(out):
    import warnings
    warnings.simplefilter("ignore")
    with zipfile.ZipFile(out, "w") as zf:
        write_base(zf)
        zf.writestr("xl/a.xml", "<a/>")
        zf.writestr("xl/a.xml", "<b/>")


def bzip2(out):
    with zipfile.ZipFile(out, "w") as zf:
        write_base(zf, sheet=False)
        zf.writestr("xl/worksheets/sheet1.xml", SHEET, compress_type=zipfile.ZIP_BZIP2)


def dirattr(out):
    with zipfile.ZipFile(out, "w") as zf:
        write_base(zf)
        info = zipfile.ZipInfo("xl/folder")
        info.external_attr = 0x10
        zf.writestr(info, "")


def bomb(out, mib):
    chunk = b"\0" * (1 << 20)
    with zipfile.ZipFile(out, "w", compression=zipfile.ZIP_DEFLATED, compresslevel=9) as zf:
        write_base(zf, sheet=False)
        info = zipfile.ZipInfo("xl/worksheets/sheet1.xml")
        info.compress_type = zipfile.ZIP_DEFLATED
        with zf.open(info, "w", force_zip64=True) as f:
            for _ in range(int(mib)):
                f.write(chunk)


def stored(out, mib):
    chunk = b"\0" * (1 << 20)
    with zipfile.ZipFile(out, "w", compression=zipfile.ZIP_DEFLATED) as zf:
        write_base(zf, sheet=False)
        info = zipfile.ZipInfo("xl/worksheets/sheet1.xml")
        info.compress_type = zipfile.ZIP_STORED
        with zf.open(info, "w", force_zip64=True) as f:
            for _ in range(int(mib)):
                f.write(chunk)


def lying(out, mib):
    chunk = b"\0" * (1 << 20)
    with zipfile.ZipFile(out, "w", compression=zipfile.ZIP_DEFLATED) as zf:
        write_base(zf, sheet=False)
        info = zipfile.ZipInfo("xl/worksheets/sheet1.xml")
        info.compress_type = zipfile.ZIP_DEFLATED
        with zf.open(info, "w") as f:
            for _ in range(int(mib)):
                f.write(chunk)
    data = bytearray(open(out, "rb").read())
    # Rewrite the uncompressed size of that entry in its local header and in the directory.
    name = b"xl/worksheets/sheet1.xml"
    pos = 0
    while True:
        pos = data.find(b"PK\x03\x04", pos)
        if pos < 0:
            break
        n = struct.unpack_from("<H", data, pos + 26)[0]
        if bytes(data[pos + 30:pos + 30 + n]) == name:
            struct.pack_into("<I", data, pos + 22, 100)
        pos += 4
    pos = 0
    while True:
        pos = data.find(b"PK\x01\x02", pos)
        if pos < 0:
            break
        n = struct.unpack_from("<H", data, pos + 28)[0]
        if bytes(data[pos + 46:pos + 46 + n]) == name:
            struct.pack_into("<I", data, pos + 24, 100)
        pos += 4
    open(out, "wb").write(bytes(data))


def openpyxl_book(out):
    import openpyxl
    wb = openpyxl.Workbook()
    ws = wb.active
    ws.title = "Products"
    ws.append(["Name", "Length", "Round", "Note"])
    ws.append(["Tank A", 120.5, True, "rich \u00e4\u00f6\u00fc"])
    ws.append(["Tank B", 7, False, None])
    ws.append(["Drum", -0.25, None, "line1\nline2"])
    ws["F10"] = 1e-7
    ws["G2"] = "12"
    ws["H3"] = 123456789012345
    ws.merge_cells("A6:C7")
    ws["A6"] = "merged"
    ws2 = wb.create_sheet("Equipment \u6a5f\u68b0")
    ws2["B2"] = "arm"
    ws2["C3"] = 3.14159
    ws2["D4"] = "  spaced  "
    ws2.merge_cells("B5:B8")
    wb.create_sheet("Empty")
    wb.save(out)


def dump(path):
    import openpyxl
    wb = openpyxl.load_workbook(path, data_only=True)
    sheets = []
    for ws in wb.worksheets:
        cells = []
        used = 0
        for row in ws.iter_rows():
            for c in row:
                v = c.value
                if v is None or v == "":
                    continue
                if isinstance(v, bool):
                    kind, val = 3, bool(v)
                elif isinstance(v, (int, float)):
                    kind, val = 1, float(v)
                else:
                    kind, val = 2, str(v)
                cells.append([c.row - 1, c.column - 1, kind, val])
                used = max(used, c.column)
        merges = [[r.min_row - 1, r.max_row - 1, r.min_col - 1, r.max_col - 1]
                  for r in ws.merged_cells.ranges]
        sheets.append({"name": ws.title, "used": used, "cells": cells, "merges": merges})
    print(json.dumps(sheets))


def big(out, rows, cols):
    import openpyxl
    wb = openpyxl.Workbook(write_only=True)
    ws = wb.create_sheet("Data")
    for r in range(int(rows)):
        ws.append([(r * 31 + c) * 0.5 if c % 4 else "text %d" % (r % 1000)
                   for c in range(int(cols))])
    wb.save(out)


def texts(out, rows, cols):
    import openpyxl
    wb = openpyxl.Workbook(write_only=True)
    ws = wb.create_sheet("Data")
    for r in range(int(rows)):
        ws.append(["text %d/%d" % (r, c) for c in range(int(cols))])
    wb.save(out)


def wordy_rows(rows, cols):
    """Rows of short texts, 10-30 characters, about one text in ten mostly CJK, and two number
    columns; one text in eight repeats an earlier one, the others are all different."""
    import random
    rng = random.Random(71)
    latin = "abcdefghijklmnopqrstuvwxyz      ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-/.,"
    cjk = [chr(c) for c in range(0x4E00, 0x4E00 + 2000)] + [chr(c) for c in range(0x30A0, 0x30FF)]
    made = []
    for r in range(rows):
        row = []
        for c in range(cols):
            if c in (2, 7):
                row.append(round(rng.uniform(0, 5000), 2) if c == 2 else r * 3 + 1)
                continue
            k = len(made)
            if k % 8 == 7:
                text = made[rng.randrange(k)]
            else:
                # A tag of the text's own number keeps every new text different.
                tag = "%x" % k
                length = rng.randint(10, 30)
                if rng.random() < 0.1:
                    body = "".join(rng.choice(cjk) for _ in range(length - len(tag) - 1))
                else:
                    body = "".join(rng.choice(latin) for _ in range(length - len(tag) - 1)).strip()
                text = body + " " + tag
            made.append(text)
            row.append(text)
        yield row


def wordy(out, rows, cols):
    import openpyxl
    wb = openpyxl.Workbook(write_only=True)
    ws = wb.create_sheet("Data")
    for row in wordy_rows(int(rows), int(cols)):
        ws.append(row)
    wb.save(out)


def wordy_sst(out, rows, cols):
    """The cells of wordy with every text in the shared-string table, as spreadsheet programs
    write them."""
    from xml.sax.saxutils import escape

    def column_name(c):
        name = ""
        c += 1
        while c:
            c, rest = divmod(c - 1, 26)
            name = chr(65 + rest) + name
        return name

    index = {}
    table = []
    sheet = ['<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n<worksheet xmlns="%s">'
             '<sheetData>' % MAIN]
    names = [column_name(c) for c in range(int(cols))]
    for r, row in enumerate(wordy_rows(int(rows), int(cols)), start=1):
        cells = []
        for c, v in enumerate(row):
            if isinstance(v, str):
                i = index.get(v)
                if i is None:
                    i = index[v] = len(table)
                    table.append(v)
                cells.append('<c r="%s%d" t="s"><v>%d</v></c>' % (names[c], r, i))
            else:
                cells.append('<c r="%s%d"><v>%r</v></c>' % (names[c], r, v))
        sheet.append('<row r="%d">%s</row>' % (r, "".join(cells)))
    sheet.append("</sheetData></worksheet>")
    sst = ['<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n'
           '<sst xmlns="%s" count="%d" uniqueCount="%d">' % (MAIN, len(table), len(table))]
    sst.extend("<si><t>%s</t></si>" % escape(t) for t in table)
    sst.append("</sst>")
    types = ('<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n'
             '<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">'
             '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>'
             '<Default Extension="xml" ContentType="application/xml"/>'
             '<Override PartName="/xl/workbook.xml" ContentType="application/vnd.openxmlformats-'
             'officedocument.spreadsheetml.sheet.main+xml"/>'
             '<Override PartName="/xl/worksheets/sheet1.xml" ContentType="application/vnd.openxmlformats-'
             'officedocument.spreadsheetml.worksheet+xml"/>'
             '<Override PartName="/xl/sharedStrings.xml" ContentType="application/vnd.openxmlformats-'
             'officedocument.spreadsheetml.sharedStrings+xml"/></Types>')
    root_rels = ('<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
                 '<Relationship Id="rId1" Type="%s/officeDocument" Target="xl/workbook.xml"/>'
                 '</Relationships>' % REL)
    rels = ('<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
            '<Relationship Id="rId1" Type="%s/worksheet" Target="worksheets/sheet1.xml"/>'
            '<Relationship Id="rId2" Type="%s/sharedStrings" Target="sharedStrings.xml"/>'
            '</Relationships>' % (REL, REL))
    with zipfile.ZipFile(out, "w", zipfile.ZIP_DEFLATED) as zf:
        zf.writestr("[Content_Types].xml", types)
        zf.writestr("_rels/.rels", root_rels)
        zf.writestr("xl/workbook.xml", WORKBOOK)
        zf.writestr("xl/_rels/workbook.xml.rels", rels)
        zf.writestr("xl/sharedStrings.xml", "".join(sst))
        zf.writestr("xl/worksheets/sheet1.xml", "".join(sheet))


def seeds(folder):
    import os
    duplicate(os.path.join(folder, "duplicate.xlsx"))
    bzip2(os.path.join(folder, "bzip2.xlsx"))
    dirattr(os.path.join(folder, "dirattr.xlsx"))
    lying(os.path.join(folder, "lying.xlsx"), 1)
    openpyxl_book(os.path.join(folder, "openpyxl.xlsx"))
    sst = ('<sst xmlns="%s"><si><t>a_x000D_b</t></si><si><r><t>r</t></r><rPh><t>p</t></rPh></si>'
           '</sst>' % MAIN)
    sheet = ('<worksheet xmlns="%s"><sheetData><row r="2"><c r="B2" t="s" s="1"><v>1</v></c>'
             '<c t="b"><v>1</v></c><c r="XFD2" t="inlineStr"><is><t>x</t></is></c></row>'
             '<row><c t="s"/><c t="e"><v>#N/A</v></c><c><v>1e3</v></c><c t="str"><v>7</v></c></row>'
             '</sheetData><mergeCells><mergeCell ref="B2:A1"/><mergeCell ref="C3"/></mergeCells>'
             '</worksheet>' % MAIN)
    with zipfile.ZipFile(os.path.join(folder, "mini.xlsx"), "w", zipfile.ZIP_DEFLATED) as zf:
        write_base(zf, sheet=False)
        zf.writestr("xl/sharedStrings.xml", sst)
        zf.writestr("xl/worksheets/sheet1.xml", sheet)
    # Raw XML seeds: the fuzz target packs them itself (sheet, NUL, shared strings).
    with open(os.path.join(folder, "sheet.xml"), "wb") as f:
        f.write(sheet.encode() + b"\0" + sst.encode())
    prefixed = sheet.replace("<", "<x:").replace("<x:/", "</x:").replace(
        'xmlns="', 'xmlns:x="')
    with open(os.path.join(folder, "prefixed.xml"), "wb") as f:
        f.write(prefixed.encode())


if __name__ == "__main__":
    kind, args = sys.argv[1], sys.argv[2:]
    {"duplicate": duplicate, "bzip2": bzip2, "dirattr": dirattr, "bomb": bomb,
     "stored": stored, "lying": lying, "openpyxl": openpyxl_book, "dump": dump, "big": big, "texts": texts, "wordy": wordy, "wordysst": wordy_sst,
     "seeds": seeds}[kind](*args)
