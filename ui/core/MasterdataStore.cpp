/*
 * Holds the masterdata twice: data_ is what the program works with, saved_ what the workbook
 * holds. Editor edits touch only data_, and a difference between the two lists at the same index
 * marks an unsaved edit. Both writes go through GuardedWrite, copy the records the workbook took
 * into saved_, and then call ReadAgain, which lays the remaining differences over a new read. That
 * order matters, because ReadAgain finds the edits to keep by comparing data_ with the old saved_.
 */
#include "ui/core/MasterdataStore.h"

#include "ui/core/MasterdataTexts.h"
#include "ui/core/WriteBackTexts.h"

#include <algorithm>
#include <utility>

namespace {

// Molds are looked up here by sheet row, arms by id, since the two write-backs report what they
// skipped in those different terms.
bool Contains(const std::vector<std::int32_t>& rows, std::int32_t row)
{
    return std::find(rows.begin(), rows.end(), row) != rows.end();
}

// Compares identity, not values: an edited size or weight must not stop a record from matching its
// counterpart in a new read.
bool SameMold(const MoldRecord& a, const MoldRecord& b)
{
    return a.sheetRow == b.sheetRow && a.seq == b.seq && a.name == b.name;
}

bool SameArm(const ArmModel& a, const ArmModel& b)
{
    return a.id == b.id && a.kind == b.kind && a.model == b.model;
}

// Whether a skipped mold's row holds another record now, rather than a cell the write-back left
// as it stood: the workbook was changed from outside then. `fresh` is the sheet read again.
bool SomeMoldMoved(const std::vector<std::int32_t>& skipped, const std::vector<MoldRecord>& tried,
                   const std::vector<MoldRecord>& fresh)
{
    for (const MoldRecord& mold : tried) {
        // Only skipped molds are tested. If row 7 was skipped and the new read still has the same
        // seq and name in row 7, the mold has not moved; if row 7 now holds another name, it has.
        if (!Contains(skipped, mold.sheetRow))
            continue;
        const auto same = [&mold](const MoldRecord& other) { return SameMold(other, mold); };
        if (std::none_of(fresh.begin(), fresh.end(), same))
            return true;
    }
    return false;
}

// Appends a sentence to a message, after a blank line when it holds one already.
void AppendText(QString& message, const QString& text)
{
    if (!message.isEmpty())
        message += QStringLiteral("\r\n\r\n");
    message += text;
}

// Lays the unsaved edits (records of `working` that differ from `saved`) over the same records of
// `fresh`; false when none is left over.
template <typename Record, typename Same>
bool CarryUnsaved(const std::vector<Record>& working, const std::vector<Record>& saved,
                  std::vector<Record>& fresh, Same same)
{
    bool carried = false;
    // Pairs the lists by index, so `working` and `saved` must still have the same order here; only
    // `fresh` may be ordered differently.
    for (std::size_t i = 0; i < working.size() && i < saved.size(); ++i) {
        if (working[i] == saved[i])
            continue;
        // The record may sit at another index after the read, so it is searched for by identity.
        // An edit whose record is gone is dropped and does not count as carried.
        for (Record& record : fresh) {
            if (same(record, working[i])) {
                // The whole record is replaced, not just the edited field.
                record = working[i];
                carried = true;
                break;
            }
        }
    }
    return carried;
}

}  // namespace

void MasterdataStore::Load(MasterData data)
{
    // The copy has to come before the move, which leaves `data` without its records.
    saved_ = data;
    data_ = std::move(data);
    unsaved_ = false;
    ++revision_;
}

EditResult MasterdataStore::EditMold(std::size_t index, MasterdataField field, const NumberBoxModel& box,
                                     LengthUnit unit)
{
    // An index past the end changes nothing: no flag is set and the revision stays.
    if (index >= data_.molds.size())
        return {};
    const EditResult result = ApplyMoldEdit(data_.molds[index], field, box, unit);
    NoteEdit(result);
    return result;
}

EditResult MasterdataStore::EditArm(std::size_t index, MasterdataField field, const NumberBoxModel& box,
                                    LengthUnit unit)
{
    if (index >= data_.arms.size())
        return {};
    const EditResult result = ApplyArmEdit(data_.arms[index], field, box, unit);
    NoteEdit(result);
    return result;
}

void MasterdataStore::NoteEdit(const EditResult& result)
{
    // A refused or unchanged entry must not enable Save or make the pages copy again.
    if (result.outcome != EditOutcome::Changed)
        return;
    unsaved_ = true;
    ++revision_;
}

void MasterdataStore::ForgetEditsEqualToSaved()
{
    // Only ever clears the flag. The revision stays, as no value in data_ changes here.
    if (data_.molds == saved_.molds && data_.arms == saved_.arms)
        unsaved_ = false;
}

std::vector<MasterdataCellChange> MasterdataStore::ColumnsToAdd() const
{
    std::vector<MasterdataCellChange> added;
    if (!unsaved_)
        return added;
    // Each list is asked about only when it has edits of its own, so a mold edit alone never
    // brings up columns of the equipment sheet.
    if (data_.molds != saved_.molds)
        added = workbooks_.ProductColumnsToAdd(data_);
    if (data_.arms != saved_.arms) {
        const std::vector<MasterdataCellChange> arms = workbooks_.SpiderColumnsToAdd(data_);
        added.insert(added.end(), arms.begin(), arms.end());
    }
    return added;
}

std::vector<MasterdataCellChange> MasterdataStore::ColumnsToAdd(const WhatIfWrite& write) const
{
    if (write.molds.empty())
        return {};
    // Starts from saved_ rather than data_, so unsaved editor edits cannot add columns to the
    // question. Each masterIndices[k] must be a valid index into the saved molds, as it is used
    // unchecked.
    MasterData data = saved_;
    for (std::size_t k = 0; k < write.molds.size(); ++k)
        data.molds[write.masterIndices[k]] = write.molds[k];
    return workbooks_.ProductColumnsToAdd(data);
}

void MasterdataStore::DropEditsOf(MasterdataMode mode)
{
    const bool arms = mode == MasterdataMode::Arms;
    if (arms ? data_.arms != saved_.arms : data_.molds != saved_.molds) {
        if (arms)
            data_.arms = saved_.arms;
        else
            data_.molds = saved_.molds;
        ++revision_;
    }
    // Worked out from both lists, because edits of the other list may still be waiting after this
    // one is reset.
    unsaved_ = data_.molds != saved_.molds || data_.arms != saved_.arms;
}

WriteOutcome MasterdataStore::GuardedWrite(ChangedFile changed, UiLanguage language, QString& error,
                                           WriteReport& report, const std::function<WriteOutcome()>& write)
{
    // Stays NoneWritten if the guard refuses before calling the lambda. The lambda's result tells
    // the guard whether anything reached the file.
    WriteOutcome outcome = WriteOutcome::NoneWritten;
    const GuardedSave saved = guard_.Save(saved_.workbookPath, changed, [&] {
        outcome = write();
        return outcome != WriteOutcome::NoneWritten;
    });
    // Both refusals name the workbook in the error, but only Changed sets changedOnDisk; a busy
    // file leaves it false.
    if (saved == GuardedSave::Changed || saved == GuardedSave::Busy) {
        report.changedOnDisk = saved == GuardedSave::Changed;
        error = UiText(saved == GuardedSave::Changed ? FileGuardText::Changed : FileGuardText::Busy, language)
                    .arg(saved_.workbookPath);
        return WriteOutcome::NoneWritten;
    }
    return outcome;
}

WriteReport MasterdataStore::WriteMolds(const WhatIfWrite& write, UiLanguage language,
                                        std::vector<bool>& written, ChangedFile changed)
{
    // Sized before the early returns, so `written` is parallel to write.molds whatever the
    // outcome.
    written.assign(write.molds.size(), false);
    WriteReport report;
    if (write.molds.empty())
        return report;
    MasterData data = saved_;
    for (std::size_t k = 0; k < write.molds.size(); ++k)
        data.molds[write.masterIndices[k]] = write.molds[k];
    QString error;
    std::vector<QString> warnings;
    std::vector<std::int32_t> skipped;
    // On failure neither data_, saved_ nor the revision has been touched, so the same write can be
    // tried again.
    if (GuardedWrite(changed, language, error, report,
                     [&] { return workbooks_.WriteBackProductSpecs(data, error, warnings, skipped); })
        == WriteOutcome::NoneWritten) {
        report.outcome = WriteOutcome::NoneWritten;
        report.message = error;
        AppendSaveWarnings(language, warnings, report.message);
        return report;
    }

    std::size_t count = 0;
    for (std::size_t k = 0; k < write.molds.size(); ++k) {
        const std::size_t i = write.masterIndices[k];
        if (Contains(skipped, write.molds[k].sheetRow))
            continue;
        written[k] = true;
        ++count;
        // An unsaved editor edit of the same mold stays what the program works with.
        if (data_.molds[i] == saved_.molds[i])
            data_.molds[i] = write.molds[k];
        // Must follow the comparison above, which needs the old saved value. With a saved weight
        // of 40 and a planned 45, an untouched 40 in data_ becomes 45; an unsaved 42 stays, still
        // differs from the new saved 45, and is carried through ReadAgain.
        saved_.molds[i] = write.molds[k];
    }
    // With three molds and one skipped, count is 2 and the outcome SomeWritten; with all three
    // skipped it is NoneWritten.
    if (count < write.molds.size()) {
        report.outcome = count > 0 ? WriteOutcome::SomeWritten : WriteOutcome::NoneWritten;
        report.message = error;
        if (count > 0)
            AppendText(report.message, UiText(WriteBackText::OthersWritten, language));
    }
    ReadAgain(Sheets::ProductOnly);
    report.cellsWritten = saved_.cellsWritten;
    // saved_ already holds the new read at this point, so the planned molds are compared with what
    // the workbook has now.
    if (SomeMoldMoved(skipped, write.molds, saved_.molds)) {
        report.reread = true;
        AppendText(report.message, UiText(WriteBackText::ReadAgain, language));
    }
    if (count > 0 || report.reread)
        ++revision_;
    AppendSaveWarnings(language, warnings, report.message);
    return report;
}

WriteReport MasterdataStore::WriteEdits(UiLanguage language, ChangedFile changed)
{
    WriteReport report;
    if (!unsaved_)
        return report;
    // Taken before the loop below brings saved_ level with data_, after which mold edits can no
    // longer be told apart.
    const bool moldEdits = data_.molds != saved_.molds;
    // A copy, because ReadAgain replaces data_ while the check for moved molds still needs the
    // records as they were tried.
    const MasterData tried = data_;
    QString error;
    std::vector<QString> warnings;
    std::vector<std::int32_t> skippedMolds;
    if (GuardedWrite(changed, language, error, report,
                     [&] { return workbooks_.WriteBackProductSpecs(data_, error, warnings, skippedMolds); })
        == WriteOutcome::NoneWritten) {
        report.outcome = WriteOutcome::NoneWritten;
        report.message = error;
        AppendSaveWarnings(language, warnings, report.message);
        return report;
    }
    std::size_t written = 0;  // edited records the workbook took
    for (std::size_t i = 0; i < data_.molds.size(); ++i) {
        if (Contains(skippedMolds, data_.molds[i].sheetRow))
            continue;
        // Counts only records that differed, and must do so before saved_ takes the value on the
        // next line.
        written += data_.molds[i] == saved_.molds[i] ? 0 : 1;
        saved_.molds[i] = data_.molds[i];
    }
    report.message = error;

    // Kept apart from `error`, so the product sheet's message stays and this one is added after
    // it.
    QString spiderError;
    std::vector<std::int32_t> skippedArms;
    // The product sheet's write is this program's own: the equipment sheet's follows it unasked.
    const bool spiderFailed =
        GuardedWrite(
            ChangedFile::Refuse, language, spiderError, report,
            [&] { return workbooks_.WriteBackSpiderSpecs(data_, spiderError, warnings, skippedArms); })
        == WriteOutcome::NoneWritten;
    // The arms stay different from saved_, so ReadAgain keeps their edits as unsaved. The partly
    // written note is added only if there were mold edits to write.
    if (spiderFailed) {
        AppendText(report.message, spiderError);
        if (moldEdits)
            AppendText(report.message, UiText(MasterdataText::PartlyWritten, language));
    } else {
        for (std::size_t i = 0; i < data_.arms.size(); ++i) {
            if (Contains(skippedArms, data_.arms[i].id))
                continue;
            written += data_.arms[i] == saved_.arms[i] ? 0 : 1;
            saved_.arms[i] = data_.arms[i];
        }
        AppendText(report.message, spiderError);
    }
    const bool skipped = !skippedMolds.empty() || !skippedArms.empty();
    if (skipped && written > 0)
        AppendText(report.message, UiText(WriteBackText::OthersWritten, language));
    ReadAgain(spiderFailed ? Sheets::ProductOnly : Sheets::Both);
    report.cellsWritten = saved_.cellsWritten;
    // A skipped arm's row always holds another machine now; a skipped mold's may hold it still,
    // its size cell left as it stood.
    if (!skippedArms.empty() || SomeMoldMoved(skippedMolds, tried.molds, saved_.molds)) {
        report.reread = true;
        ++revision_;  // the records read again replace the ones the pages copied
        AppendText(report.message, UiText(WriteBackText::ReadAgain, language));
    }
    // If two molds and one arm were edited and the arm was skipped, written is 2 and the outcome
    // SomeWritten. If only arms were edited and their write failed, it is NoneWritten.
    if (!skipped && !spiderFailed)
        report.outcome = WriteOutcome::AllWritten;
    else
        report.outcome = written > 0 ? WriteOutcome::SomeWritten : WriteOutcome::NoneWritten;
    AppendSaveWarnings(language, warnings, report.message);
    return report;
}

// The cells keep their own forms (a size text as "Ø85*110", a list as "250/500"): the records are
// taken as the import reads them back, so memory never holds a form the workbook does not.
void MasterdataStore::ReadAgain(Sheets sheets)
{
    MasterData fresh = workbooks_.LoadMasterdata(saved_.workbookPath);
    // The equipment sheet was not written: its records stay as they were read.
    if (sheets == Sheets::ProductOnly)
        fresh.arms = saved_.arms;
    // The edits go over this copy, so `fresh` stays exactly what was read and can become saved_.
    MasterData working = fresh;
    // Two separate calls, as joining them with || would skip the arms once a mold edit was
    // carried. Both must run before saved_ is replaced, since they compare with its old records.
    const bool molds = CarryUnsaved(data_.molds, saved_.molds, working.molds, SameMold);
    const bool arms = CarryUnsaved(data_.arms, saved_.arms, working.arms, SameArm);
    saved_ = std::move(fresh);
    data_ = std::move(working);
    unsaved_ = molds || arms;
}
