/*
 * Finds a masterdata workbook by walking up from a folder, and reads it into one MasterData. The
 * search stops at the nearest folder with a candidate, and candidates are opened to leave out
 * saved layouts. The import passes the same MasterData through products, equipment and colours in
 * turn, adding messages where a step finds no workbook or sheet. A search without a result hands
 * on an empty path, which the import turns into its not-found message.
 */
#include "workbooks/MasterdataLoad.h"

#include "workbooks/EquipmentSheet.h"
#include "workbooks/MoldColours.h"
#include "workbooks/ProductSheet.h"
#include "workbooks/SavedLayout.h"
#include "workbooks/WorkbookTexts.h"
#include "xlsx/XlsxText.h"
#include "xlsx/XlsxWorkbook.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <exception>
#include <filesystem>
#include <memory>
#include <new>
#include <system_error>

namespace {

// Candidate workbooks of one folder, unsorted. A folder that cannot be listed has none.
std::vector<QString> ListCandidates(const QString& folder)
{
    std::vector<QString> candidates;
    std::error_code ec;
    std::filesystem::directory_iterator it(QFile::encodeName(folder).toStdString(), ec);
    if (ec)
        return candidates;
    const std::filesystem::directory_iterator end;
    for (; it != end; it.increment(ec)) {
        if (ec)
            break;  // a listing that fails part-way keeps what it found so far
        std::error_code statusError;
        // A folder named "a.xlsx" is passed over here, and so is an entry whose status cannot be
        // read; neither ends the listing.
        if (!it->is_regular_file(statusError) || statusError)
            continue;
        const std::string fileName = it->path().filename().string();
        if (it->path().filename().extension().string() != ".xlsx")
            continue;
        // A lock file such as "~$Plan.xlsx" carries the same extension, so only its prefix tells
        // it apart.
        if (fileName.starts_with("~$"))
            continue;
        // The root folder already ends in a slash: "/" and "a.xlsx" give "/a.xlsx", not
        // "//a.xlsx".
        const QString path = folder.endsWith(u'/') ? folder + QFile::decodeName(fileName.c_str())
                                                   : folder + u'/' + QFile::decodeName(fileName.c_str());
        // Runs last because it opens the workbook. A file that cannot be opened counts as no
        // layout and stays a candidate, so the import may pick it and report the failure.
        if (IsLayoutWorkbookFile(path))
            continue;
        candidates.push_back(path);
    }
    return candidates;
}

}  // namespace

bool IsLayoutWorkbookFile(const QString& path)
{
    try {
        std::unique_ptr<XlsxWorkbook> workbook = NewWorkbookOrNull();
        if (!workbook || !workbook->Open(path))
            return false;
        // A "Data" sheet without a marker does not settle the answer; the sheets after it are
        // still looked at.
        for (int i = 0; i < workbook->SheetCount(); ++i) {
            const QString* name = workbook->SheetName(i);
            XlsxWorksheet* sheet = workbook->Sheet(i);
            if (!name || !sheet || *name != u"Data")
                continue;
            const QString marker = ReadCellText(*sheet, 0, 0);
            if (marker == QStringView(kLayoutDataMarker) || marker == QStringView(kLayoutDataOlderMarker))
                return true;
        }
        return false;
    } catch (const std::exception&) {
        return false;
    }
}

QString FindMasterdataWorkbook(const QString& folder)
{
    QString current = folder.isEmpty() ? QDir::currentPath() : folder;
    const QFileInfo start(current);
    if (start.isFile())
        current = start.absolutePath();
    // The climb needs an absolute path: a relative "plans" would lead to "." and end there.
    current = QDir(current).absolutePath();

    while (true) {
        std::vector<QString> candidates = ListCandidates(current);
        if (!candidates.empty()) {
            // QString compares UTF-16 code units: "Masterdata.xlsx" < "masterdata.xlsx".
            return *std::min_element(candidates.begin(), candidates.end());
        }
        // From "/plant/a" the climb goes to "/plant", then "/", whose parent is "/" again; that
        // equality ends the loop.
        const QString parent = QFileInfo(current).path();
        if (parent.isEmpty() || parent == current)
            return QString();
        current = parent;
    }
}

MasterData ImportMasterdataWorkbook(const QString& path, UiLanguage language)
{
    using namespace workbook_texts;
    MasterData masterData;
    // Set before anything can fail, so a failed import still names its workbook. The write-backs
    // take an empty path as nothing to write.
    masterData.workbookPath = path;
    if (path.isEmpty()) {
        masterData.messages.push_back(PickUiText(language, kMasterdataNotFound));
        return masterData;
    }
    try {
        std::unique_ptr<XlsxWorkbook> workbook = NewWorkbookOrNull();
        if (!workbook) {
            masterData.messages.push_back(PickUiText(language, kMasterdataObjectFailed));
            return masterData;
        }
        if (!workbook->Open(path)) {
            masterData.messages.push_back(PickUiText(language, kMasterdataLoadFailed));
            masterData.messages.push_back(PickUiText(language, kXlsxPrefix)
                                          + Utf8ToWide(workbook->LastError()));
            return masterData;
        }
        // Sheets are taken by position, whatever their names, and a missing first sheet does not
        // keep the second from being read.
        if (XlsxWorksheet* products = workbook->Sheet(0))
            ImportProductSheet(*products, masterData, language);
        else
            masterData.messages.push_back(PickUiText(language, kMasterdataNoSheet1));
        if (XlsxWorksheet* equipment = workbook->Sheet(1))
            ImportEquipmentSheet(*equipment, masterData, language);
        else
            masterData.messages.push_back(PickUiText(language, kMasterdataNoSheet2));
        // The colours go back through the workbook just read: a second copy of a large one
        // read afresh would double the import's memory.
        AssignMoldColours(masterData, workbook.get(), language);
    } catch (const std::exception&) {
        // Out of memory half-way: keep what was read and say the load failed.
        masterData.messages.push_back(PickUiText(language, kMasterdataLoadFailed));
    }
    return masterData;
}

MasterData LoadMasterdata(const QString& configuredPath, const QString& searchFolder, UiLanguage language)
{
    // A configured path that cannot be opened ends in a load failure; the search is not tried as a
    // substitute.
    if (!configuredPath.isEmpty())
        return ImportMasterdataWorkbook(configuredPath, language);
    return ImportMasterdataWorkbook(FindMasterdataWorkbook(searchFolder), language);
}
