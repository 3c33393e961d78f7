/*
 * Computes the header toolbar as plain data, without creating widgets. BuildToolbarLayout places
 * the items on one long strip, and WrapToolbarLayout then breaks that strip into rows, using the
 * separators as the places where it may break. ToolbarMinimumWidth works on the same groups, so it
 * agrees with the wrapping. The remaining functions give the number boxes their ranges and start
 * values and look up a button's enabled state in a ToolbarView.
 */
#include "ui/core/HeaderToolbar.h"

#include "ui/core/PageCommands.h"
#include "ui/core/ToolbarTexts.h"

#include <algorithm>

namespace {

// Used in place of the estimated text width for the captions in front of number boxes.
constexpr std::int32_t kShortCaptionWidth = 14;

// Appends the keys in parentheses, as in "Undo (Ctrl+Z, Alt+Z)"; without keys the tip stands
// alone, with no empty parentheses.
QString TooltipText(UiLanguage language, ToolbarText text, const QStringList& shortcuts)
{
    QString tip = UiText(text, language);
    if (!shortcuts.isEmpty())
        tip += QStringLiteral(" (") + shortcuts.join(QStringLiteral(", ")) + QStringLiteral(")");
    return tip;
}

// Appends items from left to right, with layout_.stripWidth as the running position. The order of
// the calls is therefore the order on the strip, and Finish must come last because it moves the
// layout out.
class StripBuilder {
public:
    explicit StripBuilder(UiLanguage language) : language_(language) {}

    // A command's button: its caption, tip, tag and keys as the command table gives them.
    void Button(PageCommand command, std::int32_t minimum = 38)
    {
        const PageCommandSpec& spec = CommandSpec(command);
        ToolbarItem item;
        item.caption = UiText(spec.caption.value_or(ToolbarText::New), language_);
        item.tag = spec.tag;
        item.file = spec.file;
        // The caption's width plus 6 pixels, but at least the minimum, so short captions still
        // give a button of usable size.
        item.width = std::max(EstimateTextWidth(item.caption) + 6, minimum);
        // The spec's key slots may be null; those are skipped, and the rest serve both as
        // shortcuts and as the tip's key list.
        for (const char* key : spec.keys)
            if (key)
                item.shortcuts.push_back(QLatin1String(key));
        item.tooltip = TooltipText(language_, spec.tip.value_or(ToolbarText::NewTip), item.shortcuts);
        Place(item, 4, 24, 4);
    }
    void Separator()
    {
        ToolbarItem item;
        item.kind = ToolbarItemKind::Separator;
        item.caption = QStringLiteral("|");
        item.width = 10;
        Place(item, 5, 22, 4);
    }
    // A negative width asks for the estimated width of the caption; zero or more is taken as it
    // is.
    void Label(ToolbarText text, std::int32_t width = -1)
    {
        ToolbarItem item;
        item.kind = ToolbarItemKind::Label;
        item.caption = UiText(text, language_);
        item.width = width >= 0 ? width : EstimateTextWidth(item.caption);
        Place(item, 5, 22, 4);
    }
    // Adds two items, a caption label and then the number box. The widest text is only a sample
    // for measuring and is not shown.
    void Box(ToolbarText caption, ToolbarText tip, ToolbarBox box, const QString& widest,
             std::int32_t minimum)
    {
        Label(caption, kShortCaptionWidth);
        ToolbarItem item;
        item.kind = ToolbarItemKind::NumberBox;
        item.box = box;
        item.tooltip = TooltipText(language_, tip, {});
        item.width = std::max(EstimateTextWidth(widest) + 6, minimum);
        Place(item, 4, 24, 4);
    }
    void EditSpecs()
    {
        ToolbarItem item;
        item.kind = ToolbarItemKind::EditSpecsCheck;
        item.caption = UiText(ToolbarText::EditSpecs, language_);
        item.tooltip = TooltipText(language_, ToolbarText::EditSpecsTip, {});
        item.width = EstimateTextWidth(item.caption) + 18;
        Place(item, 5, 22, 4);
    }
    ToolbarLayout Finish() { return std::move(layout_); }

private:
    void Place(ToolbarItem& item, std::int32_t y, std::int32_t height, std::int32_t gap)
    {
        item.x = layout_.stripWidth;
        item.y = y;
        item.height = height;
        // The gap is added after the item, so a separator of width 10 at x = 100 puts the next
        // item at 114, and the finished stripWidth includes one trailing gap.
        layout_.stripWidth += item.width + gap;
        layout_.items.push_back(std::move(item));
    }

    UiLanguage language_;
    ToolbarLayout layout_;
};

}  // namespace

ToolbarLayout BuildToolbarLayout(UiLanguage language)
{
    using C = PageCommand;
    using X = ToolbarText;
    StripBuilder strip(language);
    strip.Button(C::New);
    strip.Button(C::Close);
    strip.Button(C::Save);
    strip.Button(C::Open);
    strip.Separator();
    strip.Button(C::Undo);
    strip.Button(C::Redo);
    strip.Button(C::Rotate);
    strip.Button(C::ToUpper, 50);
    strip.Button(C::ToLower, 50);
    strip.Separator();
    strip.Label(X::View3d);
    strip.Box(X::AngleH, X::AngleHTip, ToolbarBox::AngleH, QStringLiteral("999"), 34);
    strip.Box(X::AngleV, X::AngleVTip, ToolbarBox::AngleV, QStringLiteral("999"), 34);
    strip.Button(C::ResetView);
    strip.Separator();
    strip.Box(X::MajorRpm, X::MajorRpmTip, ToolbarBox::MajorRpm, QStringLiteral("20"), 30);
    strip.Box(X::MinorRpm, X::MinorRpmTip, ToolbarBox::MinorRpm, QStringLiteral("20"), 30);
    strip.Button(C::Play);
    strip.Button(C::Pause);
    strip.Button(C::StepSim);
    strip.Separator();
    strip.Label(X::Products);
    strip.EditSpecs();
    strip.Button(C::Reload, 56);
    strip.Button(C::SaveMaster, 56);
    ToolbarLayout layout = strip.Finish();
    // Save is found by its file command and gets the Secondary role; the other items keep the
    // default Quiet.
    for (ToolbarItem& item : layout.items)
        if (item.file == ToolbarFileCommand::Save)
            item.role = ButtonRole::Secondary;
    return layout;
}

namespace {

// The runs of items between separators; each group's separator is the item before it.
struct ToolbarGroup {
    std::size_t first = 0;  // index of the group's first item
    std::size_t end = 0;  // one past its last
    std::int32_t left = 0;  // its extent in the single strip
    std::int32_t right = 0;
};

// Collects each run of items that are not separators. For A B | C the groups are [0, 2) and [3,
// 4). Neighbouring separators produce no empty group, and left and right leave out the separator
// and the gap after the last item.
std::vector<ToolbarGroup> ToolbarGroups(const ToolbarLayout& layout)
{
    std::vector<ToolbarGroup> groups;
    for (std::size_t i = 0; i < layout.items.size(); ++i) {
        const ToolbarItem& item = layout.items[i];
        if (item.kind == ToolbarItemKind::Separator)
            continue;
        if (groups.empty() || (i > 0 && layout.items[i - 1].kind == ToolbarItemKind::Separator))
            groups.push_back({i, i, item.x, item.x});
        groups.back().end = i + 1;
        groups.back().right = item.x + item.width;
    }
    return groups;
}

}  // namespace

// Places group after group, moving one to the next row when it would pass the width. With a first
// group 100 wide, x becomes 104; a separator of width 10 needs 14, so the next group would start
// at 118. If that group is 80 wide it ends at 198, which fits a width of 200 but wraps at 190.
ToolbarRows WrapToolbarLayout(const ToolbarLayout& layout, std::int32_t width, std::int32_t statusWidth)
{
    constexpr std::int32_t kGap = 4;
    ToolbarRows rows;
    rows.items = layout.items;
    std::int32_t row = 0;
    std::int32_t x = 0;  // where the next item of the row may start
    for (const ToolbarGroup& group : ToolbarGroups(layout)) {
        // Points into rows.items, which must not grow or shrink during the loop.
        ToolbarItem* separator =
            group.first > 0 && rows.items[group.first - 1].kind == ToolbarItemKind::Separator
                ? &rows.items[group.first - 1]
                : nullptr;
        const std::int32_t separatorRoom = separator ? separator->width + kGap : 0;
        std::int32_t left = x + separatorRoom;
        // The test on x keeps a group that is wider than the window on the first row instead of
        // leaving an empty row above it.
        if (x > 0 && left + group.right - group.left > width) {
            ++row;
            left = 0;
        }
        if (separator) {
            // A group that starts a row has left = 0, so its separator is hidden; its x is then
            // negative and has no meaning.
            separator->shown = left > 0;
            separator->x = left - separatorRoom;
            separator->y += row * kToolbarRowHeight;
        }
        for (std::size_t i = group.first; i < group.end; ++i) {
            // The offset within the group comes from the untouched layout, so the spacing inside a
            // group is the same in every row.
            rows.items[i].x = left + layout.items[i].x - group.left;
            rows.items[i].y += row * kToolbarRowHeight;
        }
        x = left + group.right - group.left + kGap;
    }
    // With 500 pixels of width and x = 400, the 100 left are below the minimum of 120, so the
    // status label moves to a new row. There it gets the full width, even if its text needs more.
    if (width - x < std::max(kToolbarStatusMinWidth, statusWidth) && x > 0) {
        ++row;
        x = 0;
    }
    rows.status = QRect(x, row * kToolbarRowHeight, std::max(width - x, 0), kToolbarRowHeight);
    rows.height = (row + 1) * kToolbarRowHeight;
    return rows;
}

// Separators need no room here, since a group that wraps starts its row without one.
std::int32_t ToolbarMinimumWidth(const ToolbarLayout& layout)
{
    std::int32_t widest = kToolbarStatusMinWidth;
    for (const ToolbarGroup& group : ToolbarGroups(layout))
        widest = std::max(widest, group.right - group.left);
    return widest;
}

// The values are minimum, maximum, step and start. The start values 45, 25, 4 and 1 repeat the
// defaults of ToolbarView::boxValues, so change both together.
ToolbarBoxRange ToolbarBoxSettings(ToolbarBox box)
{
    switch (box) {
    case ToolbarBox::AngleH: return {-100000, 100000, 5, 45};
    case ToolbarBox::AngleV: return {-100000, 100000, 5, 25};
    case ToolbarBox::MajorRpm: return {0, 20, 1, 4};
    case ToolbarBox::MinorRpm: return {0, 20, 1, 1};
    }
    return {};
}

NumberBoxModel ToolbarBoxModel(ToolbarBox box)
{
    const ToolbarBoxRange range = ToolbarBoxSettings(box);
    NumberBoxModel model;
    model.minimum = range.minimum;
    model.maximum = range.maximum;
    model.step = range.step;
    return NumberBoxShowing(model, range.start);
}

// Reads only the flag that belongs to the tag; pageActive plays no part, so whoever fills the view
// must already have taken it into account.
bool ToolbarButtonEnabled(const ToolbarView& view, ToolbarTag tag)
{
    switch (tag) {
    case ToolbarTag::Undo: return view.undo;
    case ToolbarTag::Redo: return view.redo;
    case ToolbarTag::Rotate: return view.rotate;
    case ToolbarTag::Reload: return view.reload;
    case ToolbarTag::SaveMaster: return view.saveMaster;
    case ToolbarTag::ToUpper: return view.toUpper;
    case ToolbarTag::ToLower: return view.toLower;
    case ToolbarTag::Reset3d: return view.reset3d;
    case ToolbarTag::Sim: return view.sim;
    case ToolbarTag::Stop: return view.stop;
    case ToolbarTag::Step: return view.step;
    case ToolbarTag::None: break;
    }
    return true;  // the file commands are always available
}
