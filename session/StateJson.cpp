/*
 * Turns a layout page, the masterdata and the whole application into compact JSON texts that serve
 * as fingerprints of their state. Small helpers each write one nested object, BuildLayoutStateJson
 * joins them for a page, and BuildAppStateJson embeds that text for the active page together with
 * a masterdata text its caller has already built. Nested objects and preformatted numbers go in
 * through Add as they are, while plain text goes through AddString. Nothing here changes the
 * records it reads.
 */
#include "session/StateJson.h"

#include "model/ArmGeometry.h"
#include "model/JsonText.h"
#include "model/Length.h"
#include "ui/core/LayoutPage.h"
#include "ui/core/MainFormState.h"
#include "ui/core/MasterdataController.h"
#include "ui/core/MasterdataStore.h"
#include "ui/core/PaneEdit.h"
#include "session/Sha256.h"

#include <algorithm>

namespace {

// Condenses the quantity list into four sums, two of them weighted so that moving a quantity to
// another row shows. Quantities 2, 0, 3 with seq 10, 20, 30 give a count of 2, a total of 5, an
// index sum of 2*1 + 3*3 = 11 and a seq sum of 20 + 90 = 110; swapping the 2 and the 3 keeps the
// count and total but gives 9 and 90.
QString QuantityFingerprint(const PageDocument& page)
{
    std::int64_t positiveCount = 0;
    std::int64_t totalQty = 0;
    std::int64_t weightedIndexQty = 0;
    std::int64_t weightedSeqQty = 0;
    for (std::size_t i = 0; i < page.quantities.size(); ++i) {
        const std::int64_t q = page.quantities[i];
        // Zero and negative quantities add to none of the sums, so 0 and -1 in a row give the same
        // fingerprint.
        if (q <= 0)
            continue;
        ++positiveCount;
        totalQty += q;
        // Weights start at 1, as a weight of 0 would hide the first row's quantity from this sum.
        weightedIndexQty += q * static_cast<std::int64_t>(i + 1);
        // The quantity list may be longer than the mold list; a quantity without a mold still
        // counts in the other three sums.
        if (i < page.molds.size())
            weightedSeqQty += q * page.molds[i].seq;
    }
    return JsonObjectText()
        .Add("positiveCount", positiveCount)
        .Add("totalQty", totalQty)
        .Add("weightedIndexQty", weightedIndexQty)
        .Add("weightedSeqQty", weightedSeqQty)
        .Text();
}

QString ArmJson(const PageDocument& page)
{
    // With no valid selection the bare word null becomes the value, so the arm key stays in the
    // page's text. The sign is tested before the cast to unsigned.
    if (page.selectedArm < 0 || static_cast<std::size_t>(page.selectedArm) >= page.arms.size())
        return QStringLiteral("null");
    const ArmModel& arm = page.arms[static_cast<std::size_t>(page.selectedArm)];
    return JsonObjectText()
        .Add("index", page.selectedArm)
        .AddString("model", ArmDisplayName(arm))
        .AddString("armType", ArmKindName(arm))
        .Add("spiderDiameterMm", MillimetreText(ArmSpiderDiameter(arm)))
        .Add("rotationEnvelopeDiameterMm", MillimetreText(ArmOuterDiameter(arm)))
        .Text();
}

QString RulesJson(const SolveOptions& rules)
{
    // The clearances written are those EffectiveClearances derives from the rules, so rules that
    // differ but lead to the same clearances and search mode give the same text.
    const EffectiveClearance clearance = EffectiveClearances(rules);
    return JsonObjectText()
        .Add("moldToMoldClearance", JsonObjectText()
                                        .Add("minMm", MillimetreText(clearance.minimum))
                                        .Add("targetMm", MillimetreText(clearance.target))
                                        .Text())
        .Add("minimumMoldToMoldClearanceMm", MillimetreText(clearance.target))
        .AddString("searchMode", SearchModeName(rules.searchMode))
        .Text();
}

QString ResultJson(const LayoutResult& r)
{
    // Finished first as an object of its own, then nested with Add; AddString would turn it into a
    // quoted string.
    const QString metrics = JsonObjectText()
                                .Add("minAllowedMm", MillimetreText(r.minAllowedClearance))
                                .Add("targetMm", MillimetreText(r.targetClearance))
                                .Add("solveClearanceMm", MillimetreText(r.solveClearance))
                                .Add("minimumActualMm", MillimetreText(r.minimumActualGap))
                                .Add("worstTargetShortfallMm", MillimetreText(r.worstTargetShortfall))
                                .Text();
    return JsonObjectText()
        .AddBool("feasible", r.feasible)
        .AddString("resultCode", SolveStatusName(r.resultCode))
        .Add("requestedCount", r.requestedCount)
        .Add("placedCount", r.placedCount)
        .Add("upperPlacedCount", r.upperPlacedCount)
        .Add("lowerPlacedCount", r.lowerPlacedCount)
        .Add("unplacedCount", static_cast<std::int64_t>(r.unplacedMolds.size()))
        .Add("offsetArmRiserHeightMm", MillimetreText(r.offsetArmRiserHeight))
        .Add("clearanceMetrics", metrics)
        .Add("relaxedPairCount", r.relaxedPairCount)
        .Add("spiderUtilization", FormatFixedNumber(r.spiderUtilization, 4))
        .Add("centerOfGravity3dOffsetMm", FormatFixedNumber(r.centerOfGravity3dOffset, 1))
        .AddString("reason", r.reason)
        .Text();
}

// The saved view with the simulation's turning, which no file keeps: a replay reaches it too.
QString ViewJson(const PageDocument& page, const PageInteraction& hand)
{
    return JsonObjectText()
        .AddString("active", ViewPaneName(page.activeViewPane))
        .Add("angleH", FormatFixedNumber(page.viewAngleH, 1))
        .Add("angleV", FormatFixedNumber(page.viewAngleV, 1))
        .Add("zoom", FormatFixedNumber(page.viewZoom, 2))
        .Add("simMajorDeg", FormatFixedNumber(hand.simMajorDeg, 1))
        .Add("simMinorDeg", FormatFixedNumber(hand.simMinorDeg, 1))
        .Add("simMajorRpm", FormatFixedNumber(page.simMajorRpm, 1))
        .Add("simMinorRpm", FormatFixedNumber(page.simMinorRpm, 1))
        .AddBool("simPlaying", hand.simPlaying)
        .Text();
}

QString SelectionJson(const PageDocument& page, const PageInteraction& hand)
{
    JsonObjectText selection;
    selection.Add("selectedRectIndex", hand.selectedRectIndex);
    // The index is written whatever it is, but rect only when the active pane has a placement list
    // and the index lies inside it. Index 5 over three placements therefore leaves rect out
    // instead of reading past the end.
    if (const std::vector<PlacedMold>* list = PanePlacements(page.result, page.activeViewPane)) {
        if (hand.selectedRectIndex >= 0 && static_cast<std::size_t>(hand.selectedRectIndex) < list->size())
            selection.Add("rect", BuildRectJson((*list)[static_cast<std::size_t>(hand.selectedRectIndex)]));
    }
    return selection.Text();
}

}  // namespace

QString BuildLayoutStateJson(const LayoutPage& page)
{
    // The page is passed twice to ViewJson and SelectionJson because a LayoutPage serves both as
    // the document and as the interaction state. Key names and their order are part of the
    // fingerprint: changing either gives an unchanged state a different text.
    return JsonObjectText()
        .Add("layoutId", page.layoutId)
        .AddString("layoutName", page.layoutName)
        .AddString("filePath", page.filePath)
        .Add("moldCount", static_cast<std::int64_t>(page.molds.size()))
        .Add("quantityFingerprint", QuantityFingerprint(page))
        .Add("arm", ArmJson(page))
        .Add("rules", RulesJson(page.rules))
        .Add("result", ResultJson(page.result))
        .Add("view", ViewJson(page, page))
        .Add("selection", SelectionJson(page, page))
        .Add("editHistoryIndex", page.editHistoryIndex)
        .Add("masterdataRevisionSeen", page.masterdataRevisionSeen)
        .Add("settingsRevisionSeen", page.settingsRevisionSeen)
        .Text();
}

QString BuildMasterdataStateJson(const MasterdataStore& masterdata, const MasterdataEditorState& editor)
{
    const MasterData& data = masterdata.Data();
    QStringList records;
    // Joins a fixed set of lengths with commas into one field of a record.
    const auto lengths = [](std::initializer_list<Length> values) {
        QStringList texts;
        for (const Length value : values)
            texts << MillimetreText(value);
        return texts.join(u',');
    };
    // Lists of varying length use a slash, which keeps them apart from the comma-joined lengths
    // within a record.
    const auto list = [](const std::vector<Length>& values) {
        QStringList texts;
        for (const Length value : values)
            texts << MillimetreText(value);
        return texts.join(u'/');
    };
    // One line of ten fields per mold, in the order of the table, so reordering rows changes the
    // digest as editing a value does. Adding, dropping or moving a field changes the digest of
    // unchanged data.
    for (const MoldRecord& m : data.molds)
        records << QStringList{QString::number(m.sheetRow),
                               QString::number(m.seq),
                               m.name,
                               lengths({m.length, m.width, m.height}),
                               list(m.sizeValues),
                               m.sizeText,
                               FormatFixedNumber(m.weightKg, 3),
                               QString::number(m.moldCount),
                               m.round ? QStringLiteral("round") : QStringLiteral("rect"),
                               m.colorText}
                       .join(u'|');
    // Arm lines follow the mold lines in the same list, so one digest covers both tables. The
    // eight lengths are told apart by position alone.
    for (const ArmModel& a : data.arms)
        records << QStringList{QString::number(a.id), ArmKindName(a), a.model,
                               lengths({a.rotationEnvelopeDiameter, a.spiderDiameter,
                                        a.straightSpiderDiameter, a.straightCenterDeadHeight,
                                        a.offsetVertDiameter, a.offsetSpiderDiameter, a.offsetSpiderYOffset,
                                        a.offsetHorzDiameter}),
                               list(a.offsetRiserHeights)}
                       .join(u'|');
    // A mode other than Arms is written as molds. The digest keeps the text short however large
    // the tables are, and the counts beside it help to read a difference: an edited value changes
    // records but leaves moldCount and armCount alone.
    return JsonObjectText()
        .AddString("mode",
                   editor.GridMode == MasterdataMode::Arms ? QStringLiteral("arms") : QStringLiteral("molds"))
        .Add("selectedRow", editor.SelectedGridRow)
        .AddBool("unsaved", masterdata.HasUnsavedEdits())
        .Add("revision", masterdata.Revision())
        .Add("moldCount", static_cast<std::int64_t>(data.molds.size()))
        .Add("armCount", static_cast<std::int64_t>(data.arms.size()))
        .AddString("records", Sha256BytesHex(records.join(u'\n').toUtf8()))
        .Text();
}

QString BuildAppStateJson(const MainFormState& form, std::span<const LayoutPage> pages,
                          std::int32_t activeLayoutId, const QString& masterdataState)
{
    const LayoutPage* active = nullptr;
    for (const LayoutPage& page : pages) {
        // The sign test keeps -1 meaning "none" even if a page itself carries the id -1. The first
        // page with the id wins.
        if (activeLayoutId >= 0 && page.layoutId == activeLayoutId) {
            active = &page;
            break;
        }
    }
    // An id that matches no page is not echoed: asking for 7 among pages 1 and 2 writes
    // activeLayoutId -1, an empty name and a null activePage.
    JsonObjectText state;
    state.Add("layoutCount", static_cast<std::int64_t>(pages.size()))
        .Add("activeLayoutId", active ? active->layoutId : -1)
        .AddString("activeLayoutName", active ? active->layoutName : QString())
        .AddString("workbookPath", form.MasterdataPath)
        .Add("activePage", active ? BuildLayoutStateJson(*active) : QStringLiteral("null"));
    // The caller's text goes in unquoted, so it must already be complete JSON, as
    // BuildMasterdataStateJson returns; an empty one would leave the key without a value.
    if (!masterdataState.isEmpty())
        state.Add("masterdata", masterdataState);
    return state.Text();
}
