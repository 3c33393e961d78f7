// A worksheet opened for patching whose document is put off: cell values are held and written
// as the text streams through, and whatever needs the document builds it with them. Either
// way the part must read as the document patch writes it.

#include "WriteTestSupport.h"

#include "xlsx/XlsxMerges.h"
#include "xlsx/XlsxPackage.h"
#include "xlsx/XlsxSave.h"
#include "xlsx/XlsxSheetSettings.h"
#include "xlsx/XlsxSheetXml.h"
#include "xlsx/XlsxWorkbook.h"

#include <functional>
#include <limits>

using namespace wt;

namespace {

const std::string kSheet = "xl/worksheets/sheet1.xml";
const char* kHead =
    R"(<?xml version="1.0"?><worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">)";

// A package file whose first sheet holds `body` inside "worksheet".
QString MakeSource(const QTemporaryDir& dir, const std::string& body)
{
    const QString path = dir.filePath(QStringLiteral("source.xlsx"));
    auto w = std::make_unique<XlsxWorkbook>();
    w->AddSheet(QStringLiteral("Data"));
    EXPECT_TRUE(w->Save(path)) << w->LastError();
    XlsxPackageOwner owner;
    EXPECT_TRUE(LoadXlsxPackage(owner, path));
    SetTextOverride(*owner, kSheet, kHead + body + "</worksheet>");
    EXPECT_TRUE(SaveXlsxPackage(owner, path)) << owner->error.toStdString();
    return path;
}

struct Patched {
    std::string part;  // parsed and written again, so that both ways compare
    std::int32_t streamed = 0;
    bool formulaDropped = false;
    bool cellsChanged = false;
};

using Patches = std::function<void(XlsxPackage&)>;

Patched Patch(const QString& source, XlsxSheetDocument document, const Patches& patches)
{
    Patched result;
    XlsxPackageOwner owner;
    EXPECT_TRUE(LoadXlsxPackage(owner, source));
    EXPECT_TRUE(OpenSheetForPatch(*owner, 0, document)) << owner->error.toStdString();
    patches(*owner);
    EXPECT_TRUE(FlushSheetXml(*owner)) << owner->error.toStdString();
    const std::string* text = FindTextOverride(*owner, kSheet);
    EXPECT_NE(text, nullptr);
    pugi::xml_document doc;
    EXPECT_TRUE(text && ParseXlsxXmlText(*text, doc));
    result.part = SerializeXmlDocument(doc, XlsxXmlLayout::Compact);
    result.streamed = owner->sheetsStreamed;
    result.formulaDropped = owner->formulaDropped;
    result.cellsChanged = owner->cellsChanged;
    return result;
}

const std::string kRows =
    R"(<dimension ref="A1:C2"/><sheetData><row r="1"><c r="A1" s="2"><v>1</v></c><c r="C1"><f>A1*2</f><v>2</v></c></row>)"
    R"(<row r="2"><c r="B2" t="inlineStr"><is><t>x</t></is></c></row></sheetData>)";

struct HeldCase {
    const char* name;
    std::string body;
    Patches patches;
    bool streams;  // the cells go in as the text streams through
};

std::vector<HeldCase> Cases()
{
    const double inf = std::numeric_limits<double>::infinity();
    return {
        {"cells only: replaced, new, patched twice, off the sheet's start", kRows,
         [inf](XlsxPackage& p) {
             PatchNumberCell(p, 0, 0, 5.5);
             PatchInlineStringCell(p, 0, 2, QStringLiteral(" over a formula"));
             PatchBoolCell(p, 3, 1, true);
             PatchNumberCell(p, 1, 3, inf);
             PatchInlineStringCell(p, 4, 0, QStringLiteral("first"));
             PatchInlineStringCell(p, 4, 0, QStringLiteral("_x0041_ & <second>\r\n"));
             PatchNumberCell(p, -1, 0, 1);
             PatchNumberCell(p, 0, -1, 1);
         },
         true},
        {"opened, nothing patched", kRows, [](XlsxPackage&) {}, true},
        {"cells, then a row setting builds the document, then more cells", kRows,
         [](XlsxPackage& p) {
             PatchNumberCell(p, 1, 1, 3);
             PatchInlineStringCell(p, 5, 5, QStringLiteral("held"));
             PatchRowHeight(p, 1, 30);
             PatchNumberCell(p, 5, 5, 4);
             PatchNumberCell(p, 6, 0, 7);
         },
         false},
        {"a held cell cleared again", kRows,
         [](XlsxPackage& p) {
             PatchNumberCell(p, 0, 0, 9);
             PatchNumberCell(p, 2, 2, 8);
             ClearPatchedCell(p, 0, 0);
         },
         false},
        {"a cell past the sheet's last row goes to the document", kRows,
         [](XlsxPackage& p) {
             PatchNumberCell(p, 0, 1, 1);
             PatchNumberCell(p, kXlsxMaxRows, 0, 2);
         },
         false},
        // The stream refuses the anchor of a shared formula; the document writes its followers out.
        {"the anchor of a shared formula",
         R"(<sheetData><row r="1"><c r="A1"><f t="shared" si="0" ref="A1:A3">B1*2</f><v>2</v></c></row>)"
         R"(<row r="2"><c r="A2"><f t="shared" si="0"/><v>4</v></c></row>)"
         R"(<row r="3"><c r="A3"><f t="shared" si="0"/><v>6</v></c></row></sheetData>)",
         [](XlsxPackage& p) {
             PatchNumberCell(p, 2, 0, 1);
             PatchNumberCell(p, 0, 0, 1);
         },
         false},
    };
}

}  // namespace

TEST(HeldCells, PartReadsAsTheDocumentPatchWritesIt)
{
    for (const HeldCase& c : Cases()) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QString source = MakeSource(dir, c.body);
        const Patched document = Patch(source, XlsxSheetDocument::Now, c.patches);
        const Patched held = Patch(source, XlsxSheetDocument::WhenNeeded, c.patches);
        EXPECT_EQ(document.streamed, 0);
        EXPECT_EQ(held.streamed, c.streams ? 1 : 0);
        EXPECT_EQ(held.part, document.part);
        EXPECT_EQ(held.formulaDropped, document.formulaDropped);
        EXPECT_EQ(held.cellsChanged, document.cellsChanged);
    }
}

TEST(HeldCells, ASheetThatCannotBeReadFailsTheOpenOrTheSave)
{
    QTemporaryDir dir;
    {
        // The look the opening takes refuses it, and the document's parse gives the reason.
        const QString source = MakeSource(dir, "<sheetData><row r=\"1\"></sheetData>");
        XlsxPackageOwner owner;
        ASSERT_TRUE(LoadXlsxPackage(owner, source));
        EXPECT_FALSE(OpenSheetForPatch(*owner, 0));
        EXPECT_EQ(owner->error.toStdString(), "failed to parse xlsx XML part: " + kSheet);
        EXPECT_FALSE(owner->dirty);
    }
    // A document that cannot be built once the cells are held: the save fails instead of
    // writing the sheet without them.
    const QString source = MakeSource(dir, kRows);
    for (const bool needDocument : {false, true}) {
        SCOPED_TRACE(needDocument ? "document asked for" : "cells only");
        XlsxPackageOwner owner;
        ASSERT_TRUE(LoadXlsxPackage(owner, source));
        ASSERT_TRUE(OpenSheetForPatch(*owner, 0));
        PatchNumberCell(*owner, 0, 0, 2);
        owner->reader->totalLimit = owner->reader->inflatedTotal;  // nothing more may be inflated
        if (needDocument)
            PatchRowHeight(*owner, 0, 20);
        EXPECT_FALSE(SaveXlsxPackage(owner, dir.filePath(QStringLiteral("target.xlsx"))));
        EXPECT_EQ(owner->error.toStdString(), "failed to unzip xlsx part: " + kSheet);
        EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("target.xlsx"))));
    }
}
