#pragma once
// The one owner of the masterdata: the records the program works with, what the workbook holds of
// them, the editor's unsaved edits and the write-backs. Memory takes a value only from an editor
// edit (kept as unsaved until its save), from the write that put it into the workbook or from a
// read of the workbook; after a write the saved records are exactly what the workbook holds. The
// parts read the data here, and its revision tells a page whether its copy is older.

#include "model/Length.h"
#include "model/UiLanguage.h"
#include "ui/core/FileGuard.h"
#include "ui/core/LayoutFiles.h"
#include "ui/core/MasterdataEdits.h"
#include "ui/core/MasterdataMode.h"
#include "ui/core/NumberBoxModel.h"
#include "ui/core/WhatIfEdits.h"
#include "workbooks/MasterData.h"

#include <QString>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

struct WriteReport {
    WriteOutcome outcome = WriteOutcome::AllWritten;
    // Why not all was written (the failure, or the records skipped, and whether the workbook was
    // read again), then the save's warnings; empty when all was written without warnings.
    QString message;
    // The workbook had changed since it was read (rows skipped): memory now holds it as it is.
    bool reread = false;
    // Another program changed the workbook since it was read or written: nothing was written, and
    // message names the file. The window asks before writing again with ChangedFile::Overwrite.
    bool changedOnDisk = false;
    // The cells the import wrote on its own account when the workbook was read again after the
    // write (see MasterData::cellsWritten); the caller names them in the debug log.
    std::vector<QString> cellsWritten;
};

class MasterdataStore {
public:
    MasterdataStore(IMasterdataWorkbook& workbooks, FileGuard& guard) : workbooks_(workbooks), guard_(guard)
    {}
    MasterdataStore(const MasterdataStore&) = delete;
    MasterdataStore& operator=(const MasterdataStore&) = delete;

    // The masterdata the program works with: the workbook's values and the editor's unsaved edits.
    const MasterData& Data() const { return data_; }
    // The records as the workbook holds them (as last read or written): Data() without the
    // editor's unsaved edits.
    const MasterData& Saved() const { return saved_; }
    // Whether editor edits wait for the editor's Save.
    bool HasUnsavedEdits() const { return unsaved_; }
    // Whether edits of the one list wait for it.
    bool HasUnsavedEdits(MasterdataMode mode) const
    {
        return unsaved_
               && (mode == MasterdataMode::Arms ? data_.arms != saved_.arms : data_.molds != saved_.molds);
    }
    // The list's edits change no value any more (typed back to the saved ones): the list takes the
    // workbook's records back, texts and all, so nothing of it waits for Save.
    void DropEditsOf(MasterdataMode mode);
    // Raised by each change of Data(): pages remember the revision they copied.
    std::int32_t Revision() const { return revision_; }

    // The masterdata as read from its workbook, with no unsaved edits.
    void Load(MasterData data);

    // One value typed into the editor, applied by the editor's rules; a change is kept as an
    // unsaved edit.
    EditResult EditMold(std::size_t index, MasterdataField field, const NumberBoxModel& box, LengthUnit unit);
    EditResult EditArm(std::size_t index, MasterdataField field, const NumberBoxModel& box, LengthUnit unit);

    // Edits taken back to what the workbook holds leave nothing for the editor's Save.
    void ForgetEditsEqualToSaved();

    // Save Master: writes the planned molds (planned over Saved(), so no unsaved editor edit goes
    // with them). Memory takes each mold the workbook took; `written` gets, parallel to
    // write.molds, whether it did.
    WriteReport WriteMolds(const WhatIfWrite& write, UiLanguage language, std::vector<bool>& written,
                           ChangedFile changed = ChangedFile::Refuse);

    // The header cells of the columns the workbook lacks and the editor's Save (or Save Master's
    // write) would add, for its question; nothing is written.
    std::vector<MasterdataCellChange> ColumnsToAdd() const;
    std::vector<MasterdataCellChange> ColumnsToAdd(const WhatIfWrite& write) const;

    // The editor's Save: every unsaved edit, the product sheet, then the equipment sheet. The
    // edits the workbook did not take stay unsaved (unless the workbook was read again).
    WriteReport WriteEdits(UiLanguage language, ChangedFile changed = ChangedFile::Refuse);

    // For tests that arrange a state no handler reaches: edits wait for the editor's Save; every
    // page's copy is older than the masterdata.
    void MarkUnsavedForTests() { unsaved_ = true; }
    void RaiseRevisionForTests() { ++revision_; }

private:
    // A changed value waits for the editor's Save and makes the pages' copies older.
    void NoteEdit(const EditResult& result);
    // Reads the workbook again after a write: memory is what it holds. An unsaved edit of a record
    // read again in the same row, under the same name, is kept.
    enum class Sheets : std::uint8_t {
        ProductOnly,
        Both,
    };
    void ReadAgain(Sheets sheets);
    // One write-back into the workbook through the guard of files read: refused (NoneWritten, with
    // the reason in error and report's changedOnDisk) when another program changed it.
    WriteOutcome GuardedWrite(ChangedFile changed, UiLanguage language, QString& error, WriteReport& report,
                              const std::function<WriteOutcome()>& write);

    IMasterdataWorkbook& workbooks_;
    FileGuard& guard_;
    MasterData data_;
    MasterData saved_;
    bool unsaved_ = false;
    std::int32_t revision_ = 0;
};
