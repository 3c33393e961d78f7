/*
 * Replays the logged steps that select, move or rotate a mold copy on a layout page, and checks a
 * page's result against the expectations in an AssertLayout step. ReplayRectOp reads the step's
 * rectangles, then ReplaySelectRect activates the page, finds the copy with FindPlacementForRect
 * and selects it; the controller does the actual edit on that selection, so selecting has to come
 * first. ReplayAssertLayout runs one small check per key, and an absent key passes. Functions that
 * can fail return false and leave the reason in the caller's failure text. The page is looked up
 * by its id again after a controller call rather than kept across it.
 */
#include "session/ReplayOps.h"

#include "model/JsonReaders.h"
#include "model/JsonText.h"
#include "session/StateJson.h"
#include "ui/core/PaneEdit.h"

#include <QJsonArray>

#include <cmath>
#include <limits>
#include <optional>

namespace {

// Stands for "no expectation" in CheckExpectedCount, so an expected count of exactly this value is
// not compared.
constexpr std::int32_t kAbsentCount = std::numeric_limits<std::int32_t>::min();
constexpr double kLimitSlack = 0.0001;

// A rectangle length: the millimetre key, else the recorded key of the step log (millimetres too).
Length RectLength(const QJsonObject& rect, const QString& mmKey, const QString& recordedKey)
{
    // Presence decides, not the value: once the millimetre key is there, the recorded key is not
    // consulted, even if the first holds something unreadable.
    if (rect.contains(mmKey))
        return JsonGetLengthUm(rect, mmKey, 0);
    // A rectangle with neither key gets 0. For a width or depth that makes IsSameFootprint refuse
    // the rectangle as a move target.
    return JsonGetLengthUm(rect, recordedKey, 0);
}

// A ReplayRect is read without a shape, so round is set to false here; ReplayMoveRect overwrites
// it on the target from the selected copy.
PlacedMold AsPlacedMold(const ReplayRect& rect)
{
    return PlacedMold{.moldIndex = rect.moldIndex,
                      .x = rect.x,
                      .y = rect.y,
                      .width = rect.width,
                      .depth = rect.depth,
                      .rotated = rect.rot90,
                      .round = false};
}

// Only used to rank copies, so the root is not taken: offsets of 3 and 4 give 25. The squares are
// computed in double, away from the range of Length.
double DistanceSquared(const PlacedMold& copy, const ReplayRect& centre)
{
    const double dx = static_cast<double>(copy.x - centre.x);
    const double dy = static_cast<double>(copy.y - centre.y);
    return dx * dx + dy * dy;
}

// The selected copy may only move to a place of the same mold with the same footprint, turned or not.
bool IsSameFootprint(const PlacedMold& selected, const PlacedMold& target)
{
    // A target read without sizes has width and depth 0 and is refused here, before any move is
    // tried.
    if (target.width <= 0 || target.depth <= 0 || target.moldIndex != selected.moldIndex)
        return false;
    // Only the sizes are compared, not the rotated flags: a selected copy of 300 by 200 accepts a
    // target of 300 by 200 or 200 by 300.
    return (target.width == selected.width && target.depth == selected.depth)
           || (target.width == selected.depth && target.depth == selected.width);
}

QString Count(std::int32_t value)
{
    return QString::number(value);
}

// An expectation of the wrong kind is an error of the replay file, never a pass: the failure names
// the key and what it must hold.
bool FailWrongKind(const QString& key, const char* expected, QString& failure)
{
    // The result is false in every case, so a check can write the message and fail in one return
    // statement.
    failure = QStringLiteral("AssertLayout \"") + key + QStringLiteral("\" must be ")
              + QLatin1String(expected) + QLatin1Char('.');
    return false;
}

bool IsWholeNumber(const QJsonValue& value)
{
    const double number = value.toDouble();
    return value.isDouble() && std::floor(number) == number
           && number >= static_cast<double>(std::numeric_limits<std::int32_t>::min())
           && number <= static_cast<double>(std::numeric_limits<std::int32_t>::max());
}

// An absent key passes and a wrong kind fails before any comparison. For example placedCount 4
// against an actual 3 fails with "placedCount mismatch. Expected 4, actual 3."
bool CheckExpectedCount(const QJsonObject& args, const QString& key, std::int32_t actual, QString& failure)
{
    if (!args.contains(key))
        return true;
    if (!IsWholeNumber(args.value(key)))
        return FailWrongKind(key, "a whole number", failure);
    const std::int32_t expected = JsonGetInt(args, key, kAbsentCount);
    if (expected == kAbsentCount || expected == actual)
        return true;
    failure = key + QStringLiteral(" mismatch. Expected ") + Count(expected) + QStringLiteral(", actual ")
              + Count(actual) + QStringLiteral(".");
    return false;
}

// Compared exactly as a Length, without the slack the limits have. The smallest Length is passed
// as the fallback, so an unreadable value can be told from a real height, 0 included.
bool CheckExpectedRiserHeight(const QJsonObject& args, Length actual, QString& failure)
{
    const QString key = QStringLiteral("offsetArmRiserHeightMm");
    if (!args.contains(key))
        return true;
    constexpr Length kUnreadable = std::numeric_limits<Length>::min();
    const Length expected = JsonGetLengthUm(args, key, kUnreadable);
    if (expected == kUnreadable)
        return FailWrongKind(key, "a number of millimetres", failure);
    if (expected == actual)
        return true;
    failure = key + QStringLiteral(" mismatch. Expected ")
              + FormatLengthText(expected, LengthUnit::Millimetre) + QStringLiteral(" mm, actual ")
              + FormatLengthText(actual, LengthUnit::Millimetre) + QStringLiteral(" mm.");
    return false;
}

// The limit of a "max..." or "min..." key: nothing when it is absent or below 0 (not checked); false
// with the failure when it is no number.
bool ReadExpectedLimit(const QJsonObject& args, const QString& key, std::optional<double>& limit,
                       QString& failure)
{
    // Cleared first so that an early return never leaves the caller a limit from before. An empty
    // limit with a true result means there is nothing to check.
    limit.reset();
    if (!args.contains(key))
        return true;
    if (!args.value(key).isDouble())
        return FailWrongKind(key, "a number", failure);
    if (args.value(key).toDouble() >= 0)
        limit = args.value(key).toDouble();
    return true;
}

// "max..." limits: absent or negative is not checked.
bool CheckExpectedMax(const QJsonObject& args, const QString& key, const QString& label, double actual,
                      QString& failure)
{
    std::optional<double> limit;
    if (!ReadExpectedLimit(args, key, limit, failure))
        return false;
    // The slack widens the limit upwards here, while CheckExpectedMinUtilization adds it to the
    // actual value; both therefore lean towards passing.
    if (!limit || actual <= *limit + kLimitSlack)
        return true;
    failure = label + QStringLiteral(" exceeded limit. Limit ") + FormatFixedNumber(*limit, 1)
              + QStringLiteral(", actual ") + FormatFixedNumber(actual, 1) + QStringLiteral(".");
    return false;
}

bool CheckExpectedMinUtilization(const QJsonObject& args, double actual, QString& failure)
{
    std::optional<double> limit;
    if (!ReadExpectedLimit(args, QStringLiteral("minSpiderUtilization"), limit, failure))
        return false;
    if (!limit || *limit <= actual + kLimitSlack)
        return true;
    failure = QStringLiteral("spiderUtilization below limit. Limit ") + FormatFixedNumber(*limit, 1)
              + QStringLiteral(", actual ") + FormatFixedNumber(actual, 1) + QStringLiteral(".");
    return false;
}

// Runs first in ReplayAssertLayout. Its failure carries the whole actual summary, because the
// checks of the counts behind an infeasible result are then not reached.
bool CheckExpectedFeasible(const QJsonObject& args, const LayoutResult& result, QString& failure)
{
    const QString key = QStringLiteral("feasible");
    if (!args.contains(key))
        return true;
    if (!args.value(key).isBool())
        return FailWrongKind(key, "true or false", failure);
    if (args.value(key).toBool() == result.feasible)
        return true;
    failure = QStringLiteral("Feasible mismatch.") + FormatActualLayoutSummary(result);
    return false;
}

// "oneMoreFitsRows": the rows whose mark says one more copy fits, exactly these, in row order.
bool CheckExpectedFitRows(const QJsonObject& args, const LayoutPage& page, QString& failure)
{
    const QString key = QStringLiteral("oneMoreFitsRows");
    if (!args.contains(key))
        return true;
    // Row numbers start at 0 and are collected in ascending order, so the step must list them that
    // way: with rows 0 and 2 marked, [0,2] passes and [2,0] fails.
    QStringList actual;
    for (std::size_t row = 0; row < page.view.rowMarks.size(); ++row)
        if (page.view.rowMarks[row].fit == RowFit::OneMoreFits)
            actual << QString::number(row);
    QStringList expected;
    // An entry that is no whole number becomes -1, which matches no row and so forces the
    // mismatch.
    for (const QJsonValue& row : args.value(key).toArray())
        expected << QString::number(row.toInt(-1));
    // The isArray test is needed because toArray gives an empty list for any other kind, which
    // would otherwise pass whenever no row is marked. A real empty array demands exactly that: no
    // marked row.
    if (args.value(key).isArray() && expected == actual)
        return true;
    failure = QStringLiteral("oneMoreFitsRows mismatch. Expected [") + expected.join(u',')
              + QStringLiteral("], actual [") + actual.join(u',') + QStringLiteral("].");
    return false;
}

// One of the texts containing the needle is enough, with case taken into account. The text
// parameter is the ready failure message, not something that is searched.
bool CheckContains(const QJsonObject& args, const QString& key, const QStringList& texts, const QString& text,
                   QString& failure)
{
    if (!args.contains(key))
        return true;
    if (!args.value(key).isString())
        return FailWrongKind(key, "a text", failure);
    const QString needle = args.value(key).toString();
    if (needle.isEmpty())
        return true;
    for (const QString& t : texts) {
        if (t.contains(needle))
            return true;
    }
    failure = text;
    return false;
}

}  // namespace

// A missing key gives a default ReplayRect whose present flag is not set here; callers test that
// flag before using the other fields.
ReplayRect ReadReplayRect(const QJsonObject& args, const QString& key)
{
    ReplayRect rect;
    const std::optional<QJsonObject> object = JsonGetObject(args, key);
    if (!object)
        return rect;
    rect.present = true;
    // The iLayoutMold key wins over moldIndex when both are there. With neither the index is -1,
    // and FindPlacementForRect then finds nothing for this rectangle.
    rect.moldIndex = object->contains(QStringLiteral("iLayoutMold"))
                         ? JsonGetInt(*object, QStringLiteral("iLayoutMold"), -1)
                         : JsonGetInt(*object, QStringLiteral("moldIndex"), -1);
    rect.x = RectLength(*object, QStringLiteral("xMm"), QStringLiteral("xUm"));
    rect.y = RectLength(*object, QStringLiteral("yMm"), QStringLiteral("yUm"));
    rect.width = RectLength(*object, QStringLiteral("wMm"), QStringLiteral("wUm"));
    rect.depth = RectLength(*object, QStringLiteral("hMm"), QStringLiteral("hUm"));
    rect.rot90 = JsonGetBool(*object, QStringLiteral("rot90"), false);
    return rect;
}

// Looks for a copy in two passes: first one equal to rect in mold, place, size and rotation, then
// the nearest copy of the wanted mold. The second pass has no distance bound, so a result of 0 or
// more does not prove an exact match. Returns -1 when no copy of the mold is in the list.
std::int32_t FindPlacementForRect(const std::vector<PlacedMold>& list, const ReplayRect& rect,
                                  std::int32_t moldIndex, const ReplayRect& other)
{
    if (rect.present) {
        for (std::size_t i = 0; i < list.size(); ++i) {
            const PlacedMold& c = list[i];
            if (c.moldIndex == rect.moldIndex && c.x == rect.x && c.y == rect.y && c.width == rect.width
                && c.depth == rect.depth && c.rotated == rect.rot90)
                return static_cast<std::int32_t>(i);
        }
    }
    // A rectangle that is present decides the mold by itself; the moldIndex argument counts only
    // when there is none.
    const std::int32_t wanted = rect.present ? rect.moldIndex : moldIndex;
    if (wanted < 0)
        return -1;
    // Without rect, the other rectangle of the step (usually the target) serves as the point to
    // measure from.
    const ReplayRect* centre = rect.present ? &rect : (other.present ? &other : nullptr);
    std::int32_t best = -1;
    double bestDistance = std::numeric_limits<double>::infinity();
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (list[i].moldIndex != wanted)
            continue;
        const double distance = centre ? DistanceSquared(list[i], *centre) : 0.0;
        // The strict comparison keeps the lowest index on a tie: squared distances 25, 9, 9 give
        // index 1. Without a centre every distance is 0, so the first copy of the mold is taken.
        if (best < 0 || distance < bestDistance) {
            best = static_cast<std::int32_t>(i);
            bestDistance = distance;
        }
    }
    return best;
}

bool ReplaySelectRect(MainController& controller, std::int32_t layoutId, std::optional<ViewPane> pane,
                      const ReplayRect& rect, std::int32_t moldIndex, const ReplayRect& other,
                      QString& failure)
{
    // A side exists only if pane has a value, so past this test pane can be dereferenced, here and
    // in callers that saw this function succeed.
    const std::optional<SpiderSide> side = pane ? SpiderOfPane(*pane) : std::nullopt;
    if (!side) {
        failure = QStringLiteral("Replay rect op requires a 2D view.");
        return false;
    }
    // The tab is activated before the page is looked up, so the pointer below is taken after
    // whatever the tab change did.
    ActivateLayoutPage(controller, layoutId);
    const LayoutPage* page = controller.FindPage(layoutId);
    if (!page) {
        failure = QStringLiteral("Replay could not find target layout.");
        return false;
    }
    const std::int32_t index =
        FindPlacementForRect(SpiderPlacements(page->result, *side), rect, moldIndex, other);
    // A copy that was not found and a selection the controller refused end in the same failure.
    if (index < 0 || !controller.SelectPlacement(layoutId, *pane, index)) {
        failure = QStringLiteral("Replay could not locate the requested mold copy.");
        return false;
    }
    return true;
}

bool ReplayMoveRect(MainController& controller, std::int32_t layoutId, std::optional<ViewPane> pane,
                    const ReplayRect& from, const ReplayRect& to, std::int32_t moldIndex, QString& failure)
{
    if (!to.present) {
        failure = QStringLiteral("Replay MoveRect missing target rectangle.");
        return false;
    }
    // The target is passed as the other rectangle, so a step without a source rectangle moves the
    // copy of the mold nearest to the target.
    if (!ReplaySelectRect(controller, layoutId, pane, from, moldIndex, to, failure))
        return false;
    const LayoutPage& page = *controller.FindPage(layoutId);
    const std::vector<PlacedMold>* list = PanePlacements(page.result, *pane);
    // The index comes from the page's own selection, not from the search, so it is checked against
    // the list again before it is used.
    if (!list || page.selectedRectIndex < 0
        || static_cast<std::size_t>(page.selectedRectIndex) >= list->size()) {
        failure = QStringLiteral("Replay selected rectangle index is invalid.");
        return false;
    }
    const PlacedMold& selected = (*list)[static_cast<std::size_t>(page.selectedRectIndex)];
    PlacedMold candidate = AsPlacedMold(to);
    candidate.round = selected.round;  // the copy keeps its mold's shape; the check tests the same copy
    // The source goes along only when the step has one; otherwise the controller gets no value
    // rather than a rectangle of zeros.
    const std::optional<PlacedMold> loggedFrom =
        from.present ? std::optional<PlacedMold>(AsPlacedMold(from)) : std::nullopt;
    // The footprint is tested first, so a target of another mold or size never reaches
    // MoveSelectedCopy.
    if (!IsSameFootprint(selected, candidate)
        || !controller.MoveSelectedCopy(layoutId, candidate, loggedFrom)) {
        failure = QStringLiteral("Replay MoveRect target is no longer feasible.");
        return false;
    }
    return true;
}

bool CheckRectPosition(const LayoutPage& page, ViewPane pane, const ReplayRect& expected,
                       std::int32_t moldIndex, const QString& label, QString& failure)
{
    if (!expected.present)
        return true;
    const std::vector<PlacedMold>* shown = PanePlacements(page.result, pane);
    // A pane without a placement list of its own falls back to the single placements.
    const std::vector<PlacedMold>& list = shown ? *shown : page.result.singlePlacements;
    if (FindPlacementForRect(list, expected, moldIndex, expected) >= 0)
        return true;
    failure = label + QStringLiteral(": replay result does not match expected mold position.");
    return false;
}

QString FormatActualLayoutSummary(const LayoutResult& result)
{
    // Starts with a blank because CheckExpectedFeasible appends it straight to its own sentence.
    // Most labels match the AssertLayout keys, so geometryViolationCount here is
    // outsideEnvelopeCount in the result.
    return QStringLiteral(" Actual feasible=")
           + (result.feasible ? QStringLiteral("true") : QStringLiteral("false"))
           + QStringLiteral(", requestedCount=") + Count(result.requestedCount)
           + QStringLiteral(", placedCount=") + Count(result.placedCount)
           + QStringLiteral(", upperPlacedCount=") + Count(result.upperPlacedCount)
           + QStringLiteral(", lowerPlacedCount=") + Count(result.lowerPlacedCount)
           + QStringLiteral(", offsetArmRiserHeightMm=")
           + FormatLengthText(result.offsetArmRiserHeight, LengthUnit::Millimetre)
           + QStringLiteral(", geometryViolationCount=") + Count(result.outsideEnvelopeCount)
           + QStringLiteral(", centerOfGravity3dOffsetMm=")
           + FormatFixedNumber(result.centerOfGravity3dOffset, 1) + QStringLiteral(", spiderUtilization=")
           + FormatFixedNumber(result.spiderUtilization, 3) + QStringLiteral(".");
}

bool ReplayAssertLayout(const MainController& controller, const QJsonObject& args, QString& failure)
{
    const LayoutPage* page = controller.FindPage(JsonGetInt(args, QStringLiteral("layoutId"), -1));
    if (!page) {
        failure = QStringLiteral("Replay could not find layout for AssertLayout.");
        return false;
    }
    const LayoutResult& r = page->result;
    // The chain stops at the first check that fails, so failure describes that one alone and the
    // order of the lines decides which mismatch is reported.
    return CheckExpectedFeasible(args, r, failure)
           && CheckExpectedCount(args, QStringLiteral("requestedCount"), r.requestedCount, failure)
           && CheckExpectedCount(args, QStringLiteral("placedCount"), r.placedCount, failure)
           && CheckExpectedCount(args, QStringLiteral("unplacedCount"),
                                 static_cast<std::int32_t>(r.unplacedMolds.size()), failure)
           && CheckExpectedCount(args, QStringLiteral("notesCount"),
                                 static_cast<std::int32_t>(r.notes.size()), failure)
           && CheckExpectedCount(args, QStringLiteral("upperPlacedCount"), r.upperPlacedCount, failure)
           && CheckExpectedCount(args, QStringLiteral("lowerPlacedCount"), r.lowerPlacedCount, failure)
           && CheckExpectedRiserHeight(args, r.offsetArmRiserHeight, failure)
           && CheckExpectedCount(args, QStringLiteral("geometryViolationCount"), r.outsideEnvelopeCount,
                                 failure)
           && CheckExpectedMax(args, QStringLiteral("maxCenterOfGravity3dOffsetMm"),
                               QStringLiteral("centerOfGravity3dOffsetMm"), r.centerOfGravity3dOffset,
                               failure)
           && CheckExpectedMax(args, QStringLiteral("maxSpiderUtilization"),
                               QStringLiteral("spiderUtilization"), r.spiderUtilization, failure)
           && CheckExpectedMinUtilization(args, r.spiderUtilization, failure)
           && CheckContains(args, QStringLiteral("reasonContains"), QStringList{r.reason},
                            QStringLiteral("Reason does not contain required text."), failure)
           && CheckContains(args, QStringLiteral("noteContains"), r.notes,
                            QStringLiteral("Notes do not contain required text."), failure)
           && CheckExpectedFitRows(args, *page, failure);
}

bool ReplayRectOp(MainController& controller, StepOp op, const QJsonObject& args, QString& failure)
{
    const std::int32_t layoutId = JsonGetInt(args, QStringLiteral("layoutId"), -1);
    if (!controller.FindPage(layoutId)) {
        failure = QStringLiteral("Replay could not find target layout.");
        return false;
    }
    const bool hasFrom = args.contains(QStringLiteral("fromRect"));
    // A step may name its source "fromRect" or just "rect"; the first wins when both are there.
    const ReplayRect from =
        ReadReplayRect(args, hasFrom ? QStringLiteral("fromRect") : QStringLiteral("rect"));
    // A MoveRect without "toRect" takes "rect" as its target. If it has no "fromRect" either,
    // source and target are both read from that one rectangle.
    const bool useRectAsTarget = op == StepOp::MoveRect && !args.contains(QStringLiteral("toRect"));
    const ReplayRect to =
        ReadReplayRect(args, useRectAsTarget ? QStringLiteral("rect") : QStringLiteral("toRect"));
    // The step's own moldIndex comes first, then the source's. With neither it is -1, and a search
    // without a rectangle then fails.
    const std::int32_t moldIndex =
        JsonGetInt(args, QStringLiteral("moldIndex"), from.present ? from.moldIndex : -1);

    if (op == StepOp::MoveRect)
        return ReplayMoveRect(controller, layoutId,
                              ViewPaneFromName(JsonGetString(args, QStringLiteral("view"), {})), from, to,
                              moldIndex, failure);
    if (op == StepOp::RotateRect) {
        const std::optional<ViewPane> pane =
            ViewPaneFromName(JsonGetString(args, QStringLiteral("view"), {}));
        // The expected rectangle after the turn also helps to find the copy when the step has no
        // source rectangle.
        if (!ReplaySelectRect(controller, layoutId, pane, from, moldIndex, to, failure))
            return false;
        controller.RotateSelectedRect(layoutId);
        const LayoutPage* page = controller.FindPage(layoutId);
        return page
               && CheckRectPosition(*page, *pane, to, moldIndex, StepOpName(StepOp::RotateRect), failure);
    }
    // Every op that is not MoveRect, RotateRect or MoveRectToUpper is handled as a move to the
    // lower spider, so the caller must pass only rectangle ops.
    const bool toUpper = op == StepOp::MoveRectToUpper;
    const ViewPane target = toUpper ? ViewPane::Upper2d : ViewPane::Lower2d;
    std::optional<ViewPane> pane = ViewPaneFromName(JsonGetString(args, QStringLiteral("sourceView"), {}));
    // A source view that is missing, unknown or not one of a spider is replaced by the opposite
    // side: a move to the upper spider starts from the lower one.
    if (!pane || !SpiderOfPane(*pane))
        pane = toUpper ? ViewPane::Lower2d : ViewPane::Upper2d;
    if (!ReplaySelectRect(controller, layoutId, pane, from, moldIndex, to, failure))
        return false;
    controller.MoveRectToOtherSpider(layoutId, target);
    const LayoutPage* page = controller.FindPage(layoutId);
    return page && CheckRectPosition(*page, target, to, moldIndex, QStringLiteral("MoveRectToPane"), failure);
}

// Gives no result of its own; ReplaySelectRect finds out whether the page exists by looking it up
// afterwards.
void ActivateLayoutPage(MainController& controller, std::int32_t layoutId)
{
    controller.Seams().view.ActivateTab(TabRef{TabKind::Layout, layoutId});
}
