#!/usr/bin/python3
"""Writes layout workbooks whose Data sheets follow every older format version (0 to 13, and
the older marker), plus files the reader must refuse, into the folder given as the only
argument. manifest.json there names the masterdata to open them against and, per file, the
record it must open as or the error text it must give.

Usage: make_layout_versions.py OUTPUT_FOLDER
"""
import json
import os
import sys

from openpyxl import Workbook

MARKER = "Brasswickloft Halvorsett Layout Data"
OLD_MARKER = "Velmar Tarnwicket Layout Data"

MSG_NOT_LAYOUT = "{file} 不是配模方案工作簿。"  # names the file it was given
MSG_TOO_NEW = "文件格式版本过新，当前程序无法完整读取。"
MSG_COUNT = "保存文件中的数据数量无效，文件可能已损坏。"

UM = 1000  # micrometres per millimetre

# The masterdata the files are opened against. Lengths in millimetres.
MASTER_MOLDS = [
    dict(seq=1, name="Tank A", client="North", l=800, w=600, h=500, kg=50.0, count=2,
         rgb=0x3366CC, colorText="#3366CC", round=0),
    dict(seq=2, name="Round B", client="North", l=700, w=700, h=400, kg=30.0, count=1,
         rgb=-1, colorText="", round=1),
    dict(seq=3, name="模具丙", client="South", l=600, w=500, h=400, kg=40.0, count=3,
         rgb=0x9A6324, colorText="9A6324", round=0),
    dict(seq=4, name="Tall D", client="South", l=800, w=600, h=1500, kg=60.0, count=1,
         rgb=-1, colorText="", round=0),
]

MASTER_ARMS = [
    dict(id=1, kind=0, model="RM-3000", maxLoadKg=2000.0, diameter=3000, rotationEnvelopeDiameter=4000,
         spiderDiameter=3000, straightSpiderDiameter=3000, straightCenterDeadHeight=600,
         offsetSpiderDiameter=2400, offsetVertDiameter=3600, offsetSpiderYOffset=500,
         offsetHorzDiameter=3000, risers=[]),
    dict(id=1, kind=1, model="RM-3000", maxLoadKg=2000.0, diameter=2400, rotationEnvelopeDiameter=3600,
         spiderDiameter=2400, straightSpiderDiameter=3000, straightCenterDeadHeight=600,
         offsetSpiderDiameter=2400, offsetVertDiameter=3600, offsetSpiderYOffset=500,
         offsetHorzDiameter=3000, risers=[300, 450.5]),
    dict(id=2, kind=1, model="OA-1", maxLoadKg=900.0, diameter=2000, rotationEnvelopeDiameter=3000,
         spiderDiameter=2000, straightSpiderDiameter=0, straightCenterDeadHeight=0,
         offsetSpiderDiameter=2000, offsetVertDiameter=3000, offsetSpiderYOffset=400,
         offsetHorzDiameter=2600, risers=[250]),
]

DEFAULT_OPTIONS = dict(ruleProfileId="default_layout_v1", qRequireEnvelope=1, qUseCenterDeadHeight=1,
                       qAllowOverhangWithinEnvelope=1, qRespectPlacementConstraints=1, qUseOffsetArmRiser=1,
                       qAllowInstalledMove=0, placedCountWeight=1000000, spiderUtilizationWeight=1000,
                       axisBalanceObjectiveWeight=100, balanceWeightPenaltyWeight=20, spacingWeight=0,
                       clearanceMinUm=0, clearanceTargetUm=0, searchMode=0, timeBudgetMs=25,
                       timeBudgetFixed=0, maxSequenceVariants=4, randomSeed=1, qDeterministic=1,
                       qUseGreedy=1, qUseSequenceVns=0, qUseEvolutionaryDecoder=0, qUsePolarRings=0, qCn=1)


def um(mm):
    return int(round(mm * UM))


def dimension_text(values_um):
    parts = []
    for v in values_um[:3]:
        if v < 1:
            parts.append("")
            continue
        t = "%.4f" % (v / 1000.0 / 10.0)
        t = t.rstrip("0").rstrip(".")
        parts.append(t)
    return "*".join(parts)


def master_mold_record(m):
    return dict(seq=m["seq"], name=m["name"], client=m["client"], length=um(m["l"]), width=um(m["w"]),
                height=um(m["h"]), weightKg=m["kg"], moldCount=m["count"], colorRgb=m["rgb"],
                colorText=m["colorText"], round=m["round"],
                sizeValues=[um(m["l"]), um(m["w"]), um(m["h"])],
                sizeText=dimension_text([um(m["l"]), um(m["w"]), um(m["h"])]))


def master_json():
    arms = []
    for a in MASTER_ARMS:
        rec = {k: (um(v) if isinstance(v, (int, float)) and k not in ("id", "kind", "maxLoadKg") else v)
               for k, v in a.items() if k != "risers"}
        rec["risers"] = [um(r) for r in a["risers"]]
        arms.append(rec)
    return dict(molds=[master_mold_record(m) for m in MASTER_MOLDS], arms=arms)


# ---- the content every version file is built from --------------------------------------

def base_content(v):
    return dict(
        name="Plan V%d" % v,
        armIndex=1, armModel="RM-3000", armType="OffsetArm",
        angleH=30.5, angleV=12.25, zoom=1.5, pane=1, shown=3,
        majorRpm=6.0, minorRpm=2.0,
        feasible=1, reason="Loaded %d" % v, strategy="greedy v%d" % v,
        stub="stub v%d" % v, riserMm=450.5,
        # (seq, name, qty)
        quantities=[(1, "Tank A", 2), (3, "模具丙", 1), (99, "Ghost", 4), (7, "Round B", 1)],
        # (seq, name, L, W, H, kg, count, colour, circle)
        moldSpecs=[
            (1, "Tank A", 900, 650, 550, 55.0, 2, "#ff8800", 0),
            (2, "Round B", 700, 720, 400, 31.5, 1, "12345", 0),
            (3, "模具丙", 600, 500, 400, 40.0, 0, "9A6324", 1),
            (4, "Tall D", 800, 600, 1500, -5.0, 1, "", 0),
            (99, "Ghost", 300, 200, 100, 7.25, 4, "00ff00", 1),
        ],
        # (seq, name, x, y, w, h, rot, pane)
        placements=[
            (1, "Tank A", -500.0, 250.5, 600, 800, 1, 0),
            (3, "模具丙", 600.0, -100.0, 600, 500, 0, 1),
            (99, "Ghost", 10.0, 10.0, 300, 200, 0, 0),
            (2, "Round B", 0.0, 0.0, 720, 720, 0, 2),
            (1, "Tank A", 300.0, 300.0, 800, 600, 0, None),
        ],
        notes=["first note", "", "third note"],
        # (model, type, env, straight spider, dead, vert, offset spider, y, horz, risers)
        arms=[
            ("RM-3000", "Straight", 4100, 3100, 650, 3700, 2500, 0, 0, ""),
            ("RM-3000", "Offset Arm", 1, 3100, 650, 3700, 2500, 520, 3100, "300; 450.5,-7"),
            ("OA-2", "OFFSETARM", 2900, 0, 0, 2900, 1900, 380, 0.0004, "1-2"),
        ],
        options=dict(LayoutOptions=1, qCn=0, RuleProfileId="custom_rules", T=20.0, Mn=10.0,
                     SearchMode="deep", SearchTimeBudgetMs=40, SearchMaxSequenceVariants=5,
                     qRequireEnvelope=0, qUseCenterDeadHeight=1, qAllowOverhangWithinEnvelope=0,
                     qRespectPlacementConstraints=1, qUseOffsetArmRiser=0, qAllowInstalledMove=1,
                     placedCountWeight=7, spiderUtilizationWeight=-3, axisBalanceObjectiveWeight=11,
                     balanceWeightPenaltyWeight=13, spacingWeight=17, SearchRandomSeed=42,
                     SearchDeterministic=0, SearchUseGreedy=0, SearchUseSequenceVns=0,
                     SearchUseEvolutionaryDecoder=0, SearchUsePolarRings=1),
    )


class Cells:
    def __init__(self, ws):
        self.ws = ws

    def put(self, r, c, value):
        if value is not None:
            self.ws.cell(row=r + 1, column=c + 1, value=value)


def option_rows(v, o):
    """The options block below its key row, as the version lays it out."""
    rows = [("qCn", o["qCn"]), ("RuleProfileId", o["RuleProfileId"]),
            ("MinimumMoldToMoldClearanceMm", o["T"])]
    if v >= 9:
        rows.append(("MoldToMoldClearanceMinMm", o["Mn"]))
    rows += [("SearchMode", o["SearchMode"]), ("SearchTimeBudgetMs", o["SearchTimeBudgetMs"]),
             ("SearchMaxSequenceVariants", o["SearchMaxSequenceVariants"])]
    rows += [(k, o[k]) for k in ("qRequireEnvelope", "qUseCenterDeadHeight", "qAllowOverhangWithinEnvelope",
                                 "qRespectPlacementConstraints", "qUseOffsetArmRiser")]
    if v >= 10:
        rows.append(("qAllowInstalledMove", o["qAllowInstalledMove"]))
    rows += [(k, o[k]) for k in ("placedCountWeight", "spiderUtilizationWeight", "axisBalanceObjectiveWeight",
                                 "balanceWeightPenaltyWeight", "spacingWeight", "SearchRandomSeed",
                                 "SearchDeterministic", "SearchUseGreedy", "SearchUseSequenceVns",
                                 "SearchUseEvolutionaryDecoder")]
    if v >= 12:
        rows.append(("SearchUsePolarRings", o["SearchUsePolarRings"]))
    return rows


def write_data_sheet(ws, v, marker, c, version_cell="auto"):
    """Lays out content c as a Data sheet of format version v. Cells a version does not have are
    still filled with decoys where the newer layout puts them, so a reader that reads them fails."""
    s = Cells(ws)
    s.put(0, 0, marker)
    s.put(0, 1, v if version_cell == "auto" else version_cell)
    s.put(1, 0, "LayoutName"); s.put(1, 1, c["name"]); s.put(1, 2, "FileName"); s.put(1, 3, "old.xlsx")
    s.put(2, 0, "ArmModel"); s.put(2, 1, c["armModel"]); s.put(2, 2, "ArmIndex"); s.put(2, 3, c["armIndex"])
    s.put(2, 4, "ArmType"); s.put(2, 5, c["armType"])
    s.put(3, 0, "ViewAngleH"); s.put(3, 1, c["angleH"]); s.put(3, 2, "ViewAngleV"); s.put(3, 3, c["angleV"])
    s.put(4, 0, "ViewZoom"); s.put(4, 1, c["zoom"]); s.put(4, 2, "ActiveViewPane"); s.put(4, 3, c["pane"])
    s.put(5, 0, "ViewShownCount"); s.put(5, 1, c["shown"]); s.put(5, 2, "SimMajorRpm"); s.put(5, 3, c["majorRpm"])
    s.put(6, 0, "Feasible"); s.put(6, 1, c["feasible"]); s.put(6, 2, "Reason"); s.put(6, 3, c["reason"])
    s.put(7, 0, "Algorithm"); s.put(7, 1, c["strategy"])
    if v >= 5:
        s.put(7, 2, "SimMinorRpm"); s.put(7, 3, c["minorRpm"])
        s.put(8, 2, "StubNote"); s.put(8, 3, c["stub"])
    else:
        s.put(7, 2, "StubNote"); s.put(7, 3, c["stub"])
        s.put(8, 3, "decoy stub")
    s.put(8, 0, "CenterOfGravityX"); s.put(8, 1, 12.5)
    s.put(9, 2, "CenterOfGravityY"); s.put(9, 3, -3.5)
    s.put(9, 4, "OffsetArmRiserHeightMm"); s.put(9, 5, c["riserMm"])

    q = len(c["quantities"])
    s.put(10, 0, "QuantitiesCount"); s.put(10, 1, c.get("qCountCell", q))
    for col, key in enumerate(("Seq", "Name", "Qty")):
        s.put(11, col, key)
    for i, row in enumerate(c["quantities"]):
        for col, value in enumerate(row):
            s.put(12 + i, col, value)

    if v >= 4:
        m = len(c["moldSpecs"])
        s.put(q + 13, 0, "MoldSpecCount"); s.put(q + 13, 1, c.get("mCountCell", m))
        for col, key in enumerate(("Seq", "Name", "Lmm", "Wmm", "Hmm", "WeightKg", "MoldCount", "Color", "Circle")):
            s.put(q + 14, col, key)
        for j, row in enumerate(c["moldSpecs"]):
            for col, value in enumerate(row):
                s.put(q + 15 + j, col, value)
        r = q + m + 16
    else:
        r = q + 13

    p = len(c["placements"])
    s.put(r, 0, "PlacedCount"); s.put(r, 1, c.get("pCountCell", p))
    for col, key in enumerate(("Seq", "Name", "X", "Y", "W", "H", "Rot90", "Pane")):
        s.put(r + 1, col, key)
    for j, row in enumerate(c["placements"]):
        for col, value in enumerate(row):
            s.put(r + 2 + j, col, value)

    n = len(c["notes"])
    s.put(r + p + 3, 0, "NotesCount"); s.put(r + p + 3, 1, c.get("nCountCell", n))
    for i, note in enumerate(c["notes"]):
        s.put(r + p + 4 + i, 0, note if note else None)

    arm_row = r + p + n + 5 + c.get("sectionGap", 0)
    a = len(c["arms"])
    s.put(arm_row, 0, "ArmSpecCount"); s.put(arm_row, 1, c.get("aCountCell", a))
    for k, row in enumerate(c["arms"]):
        for col, value in enumerate(row):
            s.put(arm_row + 2 + k, col, value)
    b = arm_row + a + 3
    o = c["options"]
    s.put(b, 0, "LayoutOptions"); s.put(b, 1, o["LayoutOptions"])
    rows = option_rows(v, o)
    for i, (key, value) in enumerate(rows):
        s.put(b + 1 + i, 0, key); s.put(b + 1 + i, 1, value)
    if v < 12:
        # Where version 12 puts "SearchUsePolarRings": set, so reading it there shows.
        s.put(b + 1 + len(rows), 0, "decoy"); s.put(b + 1 + len(rows), 1, 1)


# ---- expected records ---------------------------------------------------------------------

def match(molds, seq, name, notes):
    """Sequence number and name, then name, then sequence number (noted)."""
    for i, m in enumerate(molds):
        if m["seq"] == seq and m["name"] == name:
            return i
    for i, m in enumerate(molds):
        if m["name"] == name:
            return i
    for i, m in enumerate(molds):
        if m["seq"] == seq:
            note = "保存的模具 %s（序号 %d）在当前数据表中按序号匹配到 %s。" % (name, seq, m["name"])
            if note not in notes:
                notes.append(note)
            return i
    return -1


def colour(record, text):
    t = text.strip()
    digits = t[1:] if t.startswith("#") else t
    if len(digits) == 6 and all(ch in "0123456789abcdefABCDEF" for ch in digits):
        record["colorRgb"] = int(digits, 16)
        record["colorText"] = t


def arm_kind(text):
    t = "".join(ch for ch in text if not ch.isspace()).lower()
    return {"straight": 0, "offsetarm": 1}.get(t)


def arm_display(a):
    if a["straightSpiderDiameter"] > 0 and a["offsetSpiderDiameter"] > 0:
        return a["model"] + " [" + ("OffsetArm" if a["kind"] == 1 else "Straight") + "]"
    return a["model"]


def resolve_arm(arms, index, model, type_text):
    if 0 <= index < len(arms):
        a = arms[index]
        kind_name = "OffsetArm" if a["kind"] == 1 else "Straight"
        if (model == "" or model == a["model"]) and (type_text == "" or type_text == kind_name):
            return index
    kind = arm_kind(type_text)
    for i, a in enumerate(arms):
        if (model == "" or model in (a["model"], arm_display(a))) and (kind is None or a["kind"] == kind):
            return i
    return -1


def risers(text):
    out, token = [], ""
    for ch in text + "\0":
        if ch.isdigit() or ch == "." or (ch == "-" and token == ""):
            token += ch
            continue
        try:
            value = um(float(token)) if token not in ("", "-", ".") else 0
        except ValueError:
            value = 0
        if value >= 1:
            out.append(value)
        token = ""
    return out


def built_arm(row):
    model, type_text, *lengths, riser_text = row
    kind = arm_kind(type_text)
    kind = 0 if kind is None else kind
    env, sdia, dead, vert, odia, y, horz = [max(um(x), 0) if um(x) >= 1 else 0 for x in lengths]
    a = dict(id=0, kind=kind, model=model, maxLoadKg=0.0, rotationEnvelopeDiameter=env,
             straightSpiderDiameter=sdia, straightCenterDeadHeight=dead, offsetVertDiameter=vert,
             offsetSpiderDiameter=odia, offsetSpiderYOffset=y, offsetHorzDiameter=horz,
             risers=risers(riser_text))
    if kind == 1:
        a["rotationEnvelopeDiameter"] = vert
        a["spiderDiameter"] = odia
        a["straightCenterDeadHeight"] = 0
    else:
        a["spiderDiameter"] = sdia
    return a


def expected(v, c, path_stem):
    master = [master_mold_record(m) for m in MASTER_MOLDS]
    master_arms = master_json()["arms"]
    e = {}
    e["layoutName"] = c["name"] if c["name"] else path_stem
    arm_type = c["armType"] if v >= 6 else ""
    e["viewAngleH"] = c["angleH"]
    e["viewAngleV"] = c["angleV"]
    e["viewZoom"] = c["zoom"] if 0.4 <= c["zoom"] <= 2.5 else 1.0
    pane = c["pane"] if v >= 2 else (2 if abs(c["pane"]) >= 0.5 else 0)
    e["activeViewPane"] = pane if pane in (0, 1, 2) else 0
    e["viewShownCount"] = c["shown"]
    e["simMajorRpm"] = c["majorRpm"] if v >= 5 else 4.0
    e["simMinorRpm"] = c["minorRpm"] if v >= 5 else 1.0
    # A boolean cell reads as the number 1 or 0, and as the empty text.
    e["stubNote"] = "" if isinstance(c["stub"], bool) else c["stub"]
    e["feasible"] = int(c["feasible"])
    e["reason"] = c["reason"] or ("Layout feasible." if c["feasible"] else "Current layout is partially loaded.")
    e["strategy"] = c["strategy"]
    e["riserUm"] = um(c["riserMm"]) if v >= 7 else 0
    arm_index = resolve_arm(master_arms, c["armIndex"], c["armModel"], arm_type)

    notes = []
    molds = [dict(m) for m in master]
    if 4 <= v < 8:
        for seq, name, l, w, h, kg, count, col, circle in c["moldSpecs"]:
            b = match(master, seq, name, notes)
            if b < 0:
                continue
            m = molds[b]
            m["sizeValues"] = [um(l), um(w), um(h)]
            m["length"], m["width"], m["height"] = [max(x, 0) for x in m["sizeValues"]]
            if m["round"]:
                m["length"] = m["width"] = max(m["length"], m["width"])
            m["weightKg"] = kg if kg > 0 else 0.0
            m["sizeText"] = dimension_text(m["sizeValues"])
    elif v >= 8 and c["moldSpecs"]:
        rebuilt = []
        for seq, name, l, w, h, kg, count, col, circle in c["moldSpecs"]:
            b = match(master, seq, name, notes)
            m = dict(master[b]) if b >= 0 else dict(seq=0, name="", client="", length=0, width=0, height=0,
                                                     weightKg=0.0, moldCount=0, colorRgb=-1, colorText="",
                                                     round=0, sizeValues=[], sizeText="")
            if b < 0:
                m["seq"] = seq  # a matched mold keeps the plant's current number
            m["name"] = name
            m["sizeValues"] = [um(l), um(w), um(h)]
            m["length"], m["width"], m["height"] = [max(x, 0) for x in m["sizeValues"]]
            if v >= 11:
                m["round"] = 1 if abs(circle) >= 0.5 else 0
            if m["round"]:
                m["length"] = m["width"] = max(m["length"], m["width"])
            m["weightKg"] = kg if kg > 0 else 0.0
            m["moldCount"] = count if count >= 1 else 0
            colour(m, col)
            m["sizeText"] = dimension_text(m["sizeValues"])
            rebuilt.append(m)
        molds = rebuilt
    e["molds"] = molds

    quantities = [0] * len(molds)
    for seq, name, qty in c["quantities"]:
        f = match(molds, seq, name, notes)
        if f >= 0:
            quantities[f] = qty if qty >= 1 else 0
    e["quantities"] = quantities

    single, upper, lower = [], [], []
    for seq, name, x, y, w, h, rot, pane_cell in c["placements"]:
        g = match(molds, seq, name, notes)
        if g < 0:
            continue
        p = [g, um(x), um(y), um(w), um(h), int(rot), molds[g]["round"]]
        if v < 3:
            single.append(p)
        elif pane_cell == 1:
            lower.append(p)
        else:
            upper.append(p)
    if not upper and not lower:
        upper = list(single)
    # The recount after opening takes round flags from the mold list in use: the layout's own
    # molds only when there are as many as in the masterdata.
    in_use = molds if len(molds) == len(master) else master
    for p in single + upper + lower:
        if p[0] < len(in_use):
            p[6] = in_use[p[0]]["round"]
    e["upper"], e["lower"], e["single"] = upper, lower, upper + lower
    e["notes"] = [n for n in c["notes"] if n]
    e["stubNote"] = "".join(notes) + (" " + e["stubNote"] if notes and e["stubNote"] else e["stubNote"])

    e["arms"] = master_arms
    e["useSavedSpecs"] = 0
    reachable = not c.get("sectionsBeyondSearch", False)
    if v >= 8 and reachable and c["arms"]:
        e["arms"] = [built_arm(row) for row in c["arms"]]
        e["useSavedSpecs"] = 1
        arm_index = resolve_arm(e["arms"], c["armIndex"], c["armModel"], arm_type)
    e["armIndex"] = arm_index

    options = dict(DEFAULT_OPTIONS)
    e["optionsPresent"] = 0
    o = c["options"]
    if v >= 8 and reachable and o["LayoutOptions"]:
        t = um(o["T"])
        mn = um(o["Mn"]) if v >= 9 else t
        mode = {"balanced": 1, "Balanced": 1, "pro": 1, "Pro": 1, "deep": 2, "Deep": 2,
                "engineering": 2, "Engineering": 2}.get(o["SearchMode"], 0)
        options.update(qCn=o["qCn"], ruleProfileId=o["RuleProfileId"] or DEFAULT_OPTIONS["ruleProfileId"],
                       clearanceMinUm=mn, clearanceTargetUm=max(t, mn), searchMode=mode,
                       timeBudgetMs=o["SearchTimeBudgetMs"], maxSequenceVariants=o["SearchMaxSequenceVariants"],
                       qRequireEnvelope=o["qRequireEnvelope"], qUseCenterDeadHeight=o["qUseCenterDeadHeight"],
                       qAllowOverhangWithinEnvelope=o["qAllowOverhangWithinEnvelope"],
                       qRespectPlacementConstraints=o["qRespectPlacementConstraints"],
                       qUseOffsetArmRiser=o["qUseOffsetArmRiser"],
                       placedCountWeight=o["placedCountWeight"], spiderUtilizationWeight=o["spiderUtilizationWeight"],
                       axisBalanceObjectiveWeight=o["axisBalanceObjectiveWeight"],
                       balanceWeightPenaltyWeight=o["balanceWeightPenaltyWeight"], spacingWeight=o["spacingWeight"],
                       randomSeed=o["SearchRandomSeed"], qDeterministic=o["SearchDeterministic"],
                       qUseGreedy=o["SearchUseGreedy"], qUseSequenceVns=o["SearchUseSequenceVns"],
                       qUseEvolutionaryDecoder=o["SearchUseEvolutionaryDecoder"], timeBudgetFixed=1)
        if v >= 10:
            options["qAllowInstalledMove"] = o["qAllowInstalledMove"]
        if v >= 12:
            options["qUsePolarRings"] = o["SearchUsePolarRings"]
        # Search-mode floors; the budget is fixed now, so it stays as read.
        if mode == 1:
            options["maxSequenceVariants"] = max(options["maxSequenceVariants"], 11)
            options["qUseSequenceVns"] = 1
        elif mode == 2:
            options["maxSequenceVariants"] = max(options["maxSequenceVariants"], 16)
            options["qUseSequenceVns"] = 1
            options["qUseEvolutionaryDecoder"] = 1
        else:
            options["maxSequenceVariants"] = max(options["maxSequenceVariants"], 4)
        e["optionsPresent"] = 1
    e["options"] = {k: (int(v) if isinstance(v, bool) else v) for k, v in options.items()}
    return e


# ---- the cases ------------------------------------------------------------------------------

def cases():
    out = []

    def add(label, v, content, marker=MARKER, version_cell="auto", sheet_name="Data", error=None, extra=None):
        out.append(dict(label=label, v=v, c=content, marker=marker, version_cell=version_cell,
                        sheet_name=sheet_name, error=error, extra=extra))

    for v in range(0, 14):
        c = base_content(v)
        if v == 0:
            c["pane"] = 1  # read as a flag: set gives pane 2
        if v == 1:
            c["pane"] = 0.4  # a clear flag gives pane 0
        if v == 5:
            c["armIndex"], c["armType"] = 0, "OffsetArm"  # type not read before 6: index 0 stays
        if v == 6:
            c["armIndex"], c["armType"] = 0, "OffsetArm"  # index 0 is the straight kind: search by type
        if v == 7:
            c["armIndex"], c["armModel"], c["armType"] = 9, "RM-3000 [OffsetArm]", ""  # by display name
        if v == 9:
            c["options"]["SearchMode"], c["options"]["SearchMaxSequenceVariants"] = "Balanced", 3
        if v == 11:
            c["options"]["SearchMode"] = "fast"
        add("v%02d" % v, v, c, version_cell=None if v == 0 else "auto")

    # The plant renumbered Tank A and Round B and renamed 模具丙 since the layout was saved:
    # rows find their molds by name first, and the renamed one by its number, with a note.
    for v in (7, 13):
        c = base_content(v)
        renumbered = {"Tank A": 2, "Round B": 1}
        c["quantities"] = [(renumbered.get(n, s), "模具丙 old" if n == "模具丙" else n, q)
                           for s, n, q in c["quantities"]]
        c["moldSpecs"] = [(renumbered.get(r[1], r[0]), "模具丙 old" if r[1] == "模具丙" else r[1]) + tuple(r[2:])
                          for r in c["moldSpecs"]]
        c["placements"] = [(renumbered.get(r[1], r[0]), "模具丙 old" if r[1] == "模具丙" else r[1]) + tuple(r[2:])
                           for r in c["placements"]]
        add("renumbered_v%d" % v, v, c)

    c = base_content(5)
    add("old_marker_v5", 5, c, marker=OLD_MARKER)

    c = base_content(13)
    add("padded_marker", 13, c, marker=" \t" + MARKER + "\n ")

    c = base_content(13)
    c["options"]["LayoutOptions"] = 0
    c["name"] = ""
    c["zoom"], c["pane"] = -3, 7
    c["armIndex"], c["armModel"], c["armType"] = -1, "", ""
    c["arms"] = []
    add("Options Off", 13, c)

    c = base_content(13)
    c["quantities"] = [(1, "Tank A", 1)]
    c["placements"] = [(1, "Tank A", 0.0, 0.0, 800, 600, 0, 0)]
    c["notes"] = ["only note"]
    c["nCountCell"] = 5000  # accepted
    c["sectionGap"] = 30000  # both later sections lie past the search limit (row 29999)
    c["sectionsBeyondSearch"] = True
    add("notes_at_limit", 13, c)

    c = base_content(13)
    c["qCountCell"] = "many"  # a text that is no number reads as 0
    c["quantities"] = []
    add("text_count", 13, c)

    c = base_content(13)  # boolean cells, as a spreadsheet program may store flags
    c["feasible"] = False
    c["stub"] = True
    c["placements"][0] = (1, "Tank A", -500.0, 250.5, 600, 800, True, False)
    c["placements"][1] = (3, "模具丙", 600.0, -100.0, 600, 500, False, True)
    c["options"]["LayoutOptions"] = True
    c["options"]["qRequireEnvelope"] = True
    c["options"]["SearchDeterministic"] = False
    add("bool_cells", 13, c)

    refusals = [
        ("too_new", 14, {}, MSG_TOO_NEW),
        ("lower_case_sheet", 13, {"sheet_name": "data"}, MSG_NOT_LAYOUT),
        ("numeric_marker", 13, {"marker": 13}, MSG_NOT_LAYOUT),
        ("empty_marker", 13, {"marker": None}, MSG_NOT_LAYOUT),
        ("quantities_5001", 13, {"qCountCell": 5001}, MSG_COUNT),
        ("molds_negative", 13, {"mCountCell": -1}, MSG_COUNT),
        ("placed_fraction", 13, {"pCountCell": 2.5}, MSG_COUNT),
        ("notes_5001", 13, {"nCountCell": 5001}, MSG_COUNT),
        ("arms_fraction", 13, {"aCountCell": 1.5}, MSG_COUNT),
        # Valid numbers that do not match the rows under them: the next count row is missed.
        ("molds_zero", 13, {"mCountCell": 0}, MSG_COUNT),
        ("molds_short", 13, {"mCountCell": 3}, MSG_COUNT),
        ("quantities_zero", 13, {"qCountCell": 0}, MSG_COUNT),
        ("placed_zero", 13, {"pCountCell": 0}, MSG_COUNT),
        ("placed_zero_v3", 3, {"pCountCell": 0}, MSG_COUNT),
    ]
    for label, v, tweak, message in refusals:
        c = base_content(v)
        marker = tweak.pop("marker", MARKER)
        sheet_name = tweak.pop("sheet_name", "Data")
        c.update(tweak)
        add(label, v, c, marker=marker, sheet_name=sheet_name, error=message)
    return out


def main():
    if len(sys.argv) != 2:
        sys.stderr.write(__doc__)
        return 2
    folder = sys.argv[1]
    os.makedirs(folder, exist_ok=True)
    manifest = dict(master=master_json(), files=[])
    for case in cases():
        wb = Workbook()
        summary = wb.active
        summary.title = "Layout Summary"
        summary["A1"] = "not read"
        ws = wb.create_sheet(case["sheet_name"])
        ws.sheet_state = "hidden"
        write_data_sheet(ws, case["v"], case["marker"], case["c"], case["version_cell"])
        path = os.path.join(folder, case["label"] + ".xlsx")
        wb.save(path)
        entry = dict(file=case["label"] + ".xlsx", label=case["label"])
        if case["error"]:
            entry["error"] = case["error"].format(file=entry["file"])
        else:
            entry["expect"] = expected(case["v"], case["c"], case["label"])
        manifest["files"].append(entry)
    with open(os.path.join(folder, "manifest.json"), "w", encoding="utf-8") as f:
        json.dump(manifest, f, ensure_ascii=False, indent=1)
    return 0


if __name__ == "__main__":
    sys.exit(main())
