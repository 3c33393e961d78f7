#include "ui/core/MasterdataStore.h"

#include "ui/core/MasterdataTexts.h"
#include "ui/core/WriteBackTexts.h"

#include <algorithm>
#include <utility>

namespace {

bool Contains(const std::vector<std::int32_t>& rows, std::int32_t row)
{
    return std::find(rows.begin(), rows.end(), row) != rows.end();
}

bool SameMold(const MoldRecord& a, const MoldRecord& b)
{
    return a.sheetRow == b.sheetRow && a.seq == b.seq && a.name == b.name;
}

bool SameArm(const ArmModel& a, const ArmModel& b)
{
    return a.id == b.id && a.kind == b.kind && a.model == b.model;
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
    for (std::size_t i = 0; i < working.size() && i < saved.size(); ++i) {
        if (working[i] == saved[i])
            continue;
        for (Record& record : fresh) {
            if (same(record, working[i])) {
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
    saved_ = data;
    data_ = std::move(data);
    unsaved_ = false;
}

EditResult MasterdataStore::EditMold(std::size_t index, MasterdataField field, const NumberBoxModel& box,
                                     LengthUnit unit)
{
    if (index >= data_.molds.size())
        return {};
    const EditResult result = ApplyMoldEdit(data_.molds[index], field, box, unit);
    unsaved_ = unsaved_ || result.outcome == EditOutcome::Changed;
    return result;
}

EditResult MasterdataStore::EditArm(std::size_t index, MasterdataField field, const NumberBoxModel& box,
                                    LengthUnit unit)
{
    if (index >= data_.arms.size())
        return {};
    const EditResult result = ApplyArmEdit(data_.arms[index], field, box, unit);
    unsaved_ = unsaved_ || result.outcome == EditOutcome::Changed;
    return result;
}

void MasterdataStore::ForgetEditsEqualToSaved()
{
    if (data_.molds == saved_.molds && data_.arms == saved_.arms)
        unsaved_ = false;
}

WriteReport MasterdataStore::WriteMolds(const WhatIfWrite& write, UiLanguage language,
                                        std::vector<bool>& written)
{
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
    const bool ok = workbooks_.WriteBackProductSpecs(data, error, warnings, skipped);
    if (!ok && skipped.empty()) {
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
        saved_.molds[i] = write.molds[k];
    }
    if (count < write.molds.size()) {
        report.outcome = count > 0 ? WriteOutcome::SomeWritten : WriteOutcome::NoneWritten;
        report.message = error;
        if (count > 0)
            AppendText(report.message, UiText(WriteBackText::OthersWritten, language));
    }
    ReadAgain(Sheets::ProductOnly);
    if (!skipped.empty()) {
        report.reread = true;
        AppendText(report.message, UiText(WriteBackText::ReadAgain, language));
    }
    AppendSaveWarnings(language, warnings, report.message);
    return report;
}

WriteReport MasterdataStore::WriteEdits(UiLanguage language)
{
    WriteReport report;
    if (!unsaved_)
        return report;
    const bool moldEdits = data_.molds != saved_.molds;
    QString error;
    std::vector<QString> warnings;
    std::vector<std::int32_t> skippedMolds;
    if (!workbooks_.WriteBackProductSpecs(data_, error, warnings, skippedMolds) && skippedMolds.empty()) {
        report.outcome = WriteOutcome::NoneWritten;
        report.message = error;
        AppendSaveWarnings(language, warnings, report.message);
        return report;
    }
    for (std::size_t i = 0; i < data_.molds.size(); ++i)
        if (!Contains(skippedMolds, data_.molds[i].sheetRow))
            saved_.molds[i] = data_.molds[i];
    report.message = error;

    QString spiderError;
    std::vector<std::int32_t> skippedArms;
    const bool spiderOk = workbooks_.WriteBackSpiderSpecs(data_, spiderError, warnings, skippedArms);
    const bool spiderFailed = !spiderOk && skippedArms.empty();
    if (spiderFailed) {
        AppendText(report.message, spiderError);
        if (moldEdits)
            AppendText(report.message, UiText(MasterdataText::PartlyWritten, language));
    } else {
        for (std::size_t i = 0; i < data_.arms.size(); ++i)
            if (!Contains(skippedArms, data_.arms[i].id))
                saved_.arms[i] = data_.arms[i];
        AppendText(report.message, spiderError);
    }
    const bool skipped = !skippedMolds.empty() || !skippedArms.empty();
    ReadAgain(spiderFailed ? Sheets::ProductOnly : Sheets::Both);
    if (skipped) {
        report.reread = true;
        AppendText(report.message, UiText(WriteBackText::ReadAgain, language));
    }
    if (spiderFailed && !moldEdits)
        report.outcome = WriteOutcome::NoneWritten;
    else if (skipped || spiderFailed)
        report.outcome = WriteOutcome::SomeWritten;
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
    MasterData working = fresh;
    const bool molds = CarryUnsaved(data_.molds, saved_.molds, working.molds, SameMold);
    const bool arms = CarryUnsaved(data_.arms, saved_.arms, working.arms, SameArm);
    saved_ = std::move(fresh);
    data_ = std::move(working);
    unsaved_ = molds || arms;
}
