// The form's header toolbar and its mold colour popup. The toolbar's items and places come from the
// core's BuildToolbarLayout; its states from the controller's ShowToolBar. The popup lives in the
// root of the page it was last opened on and goes back to the form before that page is freed.

#include "ui/widgets/MainForm.h"

#include "ui/widgets/ColorPopupWidget.h"
#include "ui/widgets/HvButton.h"
#include "ui/widgets/LayoutTab.h"
#include "ui/widgets/NumberBox.h"
#include "ui/widgets/Palette.h"

#include <QAction>
#include <QCheckBox>
#include <QKeySequence>
#include <QLabel>
#include <QShortcut>
#include <QToolBar>

namespace {

// Room in pixels at the strip's left and right. The core's layout counts from 0, so PlaceToolbar
// takes the margin twice from the width and adds it once to each x.
constexpr int kStripMargin = 4;

void SetLabelColour(QWidget* widget, std::uint32_t argb)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, QColor::fromRgba(argb));
    widget->setPalette(palette);
}

}  // namespace

// Turns each layout item into one widget on the strip, in the same order: toolbarItems_[i] belongs
// to toolbarLayout_.items[i], and both PlaceToolbar and AddToolbarShortcuts count on that. The
// toolbar, the strip, the status label and the controller must exist by now.
void THvMainForm::BuildHeaderToolBar()
{
    HeaderToolBar->setStyleSheet(QStringLiteral(
        "QToolBar#HeaderToolBar{background:#EEF4F8;border:none;border-bottom:2px solid #4F7893;"
        "spacing:0px;padding:0px;}"));
    ToolBarLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    ToolBarLabel->setContentsMargins(8, 0, 10, 0);
    SetLabelColour(ToolBarLabel, kSlateColour);

    toolbarLayout_ = BuildToolbarLayout(controller_->Language());
    toolbarItems_.clear();
    for (const ToolbarItem& item : toolbarLayout_.items) {
        // Each case has to set this, as the tooltip call after the switch uses it unchecked. A new
        // item kind needs a case of its own here.
        QWidget* widget = nullptr;
        switch (item.kind) {
        case ToolbarItemKind::Button: {
            auto* button = new HvButton(item.caption, ToolbarStrip);
            ApplyButtonRole(button, item.role);
            // A button carries either a file command or a tag; None in the file field means the
            // tag counts. The two sorts go into separate maps, and only the tagged ones follow
            // ShowToolBar.
            if (item.file != ToolbarFileCommand::None) {
                fileButtons_[item.file] = button;
                // Copied out so the handler holds a value of its own: the loop's reference is gone
                // by the time of a click.
                const ToolbarFileCommand command = item.file;
                QObject::connect(button, &QPushButton::clicked, this, [this, command] {
                    switch (command) {
                    case ToolbarFileCommand::New: controller_->NewButtonClick(); break;
                    case ToolbarFileCommand::Close: controller_->CloseButtonClick(); break;
                    case ToolbarFileCommand::Save: controller_->SaveButtonClick(); break;
                    case ToolbarFileCommand::Open: controller_->OpenButtonClick(); break;
                    case ToolbarFileCommand::None: break;
                    }
                });
            } else {
                toolbarButtons_[item.tag] = button;
                const ToolbarTag tag = item.tag;
                QObject::connect(button, &QPushButton::clicked, this,
                                 [this, tag] { controller_->ToolbarButtonClick(tag); });
                // Tried while disabled, the command's gate refuses it and an edit says why.
                button->onDisabledClick = [this, tag] { controller_->ToolbarButtonClick(tag); };
            }
            widget = button;
            break;
        }
        case ToolbarItemKind::Separator:
        case ToolbarItemKind::Label: {
            auto* label = new QLabel(item.caption, ToolbarStrip);
            label->setAlignment(item.kind == ToolbarItemKind::Separator ? Qt::AlignCenter
                                                                        : Qt::AlignLeft | Qt::AlignVCenter);
            SetLabelColour(label, item.kind == ToolbarItemKind::Separator ? kAccentColour : kSlateColour);
            widget = label;
            break;
        }
        case ToolbarItemKind::NumberBox: {
            auto* box = new NumberBox(ToolbarStrip);
            box->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            box->SetModel(ToolbarBoxModel(item.box));
            // Taken only by a click: neither Tab nor focus leaving a disabled button lands here,
            // where stray digits would turn the view or change the speeds.
            box->setFocusPolicy(Qt::ClickFocus);
            const ToolbarBox which = item.box;
            // The reference carries the box's enum value, the same number that is its index in
            // toolbarBoxes_.
            box->control = ControlRef{ControlKind::ToolbarBox, 0, static_cast<std::int32_t>(which), 0};
            // The two view angles share one handler that is not told which box changed; for the
            // other boxes the handler gets the reference of the box committed.
            box->onCommit = [this, which] {
                if (which == ToolbarBox::AngleH || which == ToolbarBox::AngleV)
                    controller_->ToolbarView3dEditChange();
                else
                    controller_->SimSpeedEditChange(
                        ControlRef{ControlKind::ToolbarBox, 0, static_cast<std::int32_t>(which), 0});
            };
            toolbarBoxes_[static_cast<std::size_t>(item.box)] = box;
            widget = box;
            break;
        }
        case ToolbarItemKind::EditSpecsCheck: {
            EditSpecsCheck = new QCheckBox(item.caption, ToolbarStrip);
            SetLabelColour(EditSpecsCheck, kSlateColour);
            // toggled also fires when code changes the check mark, not only on a click, so setting
            // it from code reaches the controller as well.
            QObject::connect(EditSpecsCheck, &QCheckBox::toggled, this,
                             [this](bool checked) { controller_->EditSpecsToggleChange(checked); });
            widget = EditSpecsCheck;
            break;
        }
        }
        widget->setToolTip(item.tooltip);
        toolbarItems_.push_back(widget);
    }
    // Keeps the strip from being squeezed below the least width the core's layout can use, with
    // the margin counted on both sides.
    ToolbarStrip->setMinimumWidth(ToolbarMinimumWidth(toolbarLayout_) + 2 * kStripMargin);
    // Both calls read the finished toolbarItems_, so they come after the loop.
    AddToolbarShortcuts();
    PlaceToolbar();
}

// Measures the whole status text at its present font, lets WrapToolbarLayout deal the items into
// rows around it, then copies the places to the widgets. A strip 1000 px wide offers the layout
// 1000 - 2 * 4 = 992 px. Before the items are built the loop has nothing to place.
void THvMainForm::PlaceToolbar()
{
    const QMargins margins = ToolBarLabel->contentsMargins();
    const int statusWidth = ToolBarLabel->fontMetrics().horizontalAdvance(ToolBarLabel->text())
                            + margins.left() + margins.right();
    const ToolbarRows rows =
        WrapToolbarLayout(toolbarLayout_, ToolbarStrip->width() - 2 * kStripMargin, statusWidth);
    for (std::size_t i = 0; i < toolbarItems_.size() && i < rows.items.size(); ++i) {
        const ToolbarItem& item = rows.items[i];
        toolbarItems_[i]->setGeometry(item.x + kStripMargin, item.y, item.width, item.height);
        toolbarItems_[i]->setVisible(item.shown);
    }
    ToolBarLabel->setGeometry(rows.status.translated(kStripMargin, 0));
    // The heights are touched only when one of them differs, so placing the items again with the
    // same number of rows does not ask Qt for another layout pass.
    if (HeaderToolBar->height() != rows.height || ToolbarStrip->minimumHeight() != rows.height) {
        ToolbarStrip->setMinimumHeight(rows.height);
        HeaderToolBar->setFixedHeight(rows.height);
    }
}

void THvMainForm::AddToolbarShortcuts()
{
    for (std::size_t i = 0; i < toolbarItems_.size(); ++i) {
        // Only buttons can be clicked by key; for labels, boxes and the check box the cast gives
        // null and they are passed over.
        auto* button = dynamic_cast<HvButton*>(toolbarItems_[i]);
        if (!button)
            continue;
        for (const QString& keys : toolbarLayout_.items[i].shortcuts) {
            // Parented to the form with Qt's default context, the shortcut works wherever the
            // focus is in this window. The button is the connection's receiver, so the handler
            // cannot outlive it.
            auto* shortcut = new QShortcut(QKeySequence::fromString(keys, QKeySequence::PortableText), this);
            // The focus stays where it is: the command itself first takes what a box holds typed,
            // and names a text the box refuses before it closes anything.
            QObject::connect(shortcut, &QShortcut::activated, button, [button] {
                // QAbstractButton::click does nothing on a disabled button, so the hook for a
                // refused try is called by hand. File buttons are given no such hook here, and
                // their keys then do nothing.
                if (!button->isEnabled()) {
                    if (button->onDisabledClick)
                        button->onDisabledClick();
                    return;
                }
                button->click();
            });
        }
    }
}

void THvMainForm::ShowToolBar(const ToolbarView& view)
{
    for (const auto& [tag, button] : toolbarButtons_) {
        const bool enabled = ToolbarButtonEnabled(view, tag);
        // Qt hands the focus of a button being disabled to the next control in the tab chain;
        // it stays nowhere instead, so the next keys cannot land in an unrelated box.
        if (!enabled && button->hasFocus())
            button->clearFocus();
        button->setEnabled(enabled);
        // A disabled button says why after its own tooltip, which is kept aside the first time.
        const char* ownTip = "hvOwnToolTip";
        // The property is missing only the first time. Without the kept copy, each call would take
        // the tip with its reason for the button's own and append another. With own tip "Run" and
        // reason "No page", the tip becomes "Run", a line break and "No page"; once the reason
        // goes, it is "Run" again.
        if (!button->property(ownTip).isValid())
            button->setProperty(ownTip, button->toolTip());
        const QString own = button->property(ownTip).toString();
        const auto why = view.disabledTips.find(tag);
        const bool explained = why != view.disabledTips.end() && !why->second.isEmpty();
        button->setToolTip(!explained      ? own
                           : own.isEmpty() ? why->second
                                           : own + QLatin1Char('\n') + why->second);
    }
    // These two buttons change their look with the view as well as their enabled state. A layout
    // without them gives null here.
    if (HvButton* sim = ToolbarButton(ToolbarTag::Sim))
        ApplyButtonRole(sim, view.simRole);
    if (HvButton* stop = ToolbarButton(ToolbarTag::Stop))
        ApplyButtonRole(stop, view.stopRole);
    if (EditSpecsCheck)
        EditSpecsCheck->setEnabled(view.editSpecsEnabled);
    for (std::size_t i = 0; i < toolbarBoxes_.size(); ++i) {
        NumberBox* box = toolbarBoxes_[i];
        if (!box)
            continue;
        // Starts from the box's present model, so only the value and text change and its limits
        // stay. boxValues is indexed like toolbarBoxes_.
        NumberBoxModel model = box->Model();
        model.value = view.boxValues[i];
        model.text = NumberBoxText(model, model.value);
        // A box that already shows this value and text is not given its model again.
        if (box->Model().text != model.text || box->Model().value != model.value)
            box->SetModel(model);
        box->setEnabled(view.boxesEnabled);
    }
}

HvButton* THvMainForm::ToolbarButton(ToolbarTag tag) const
{
    const auto it = toolbarButtons_.find(tag);
    return it == toolbarButtons_.end() ? nullptr : it->second;
}

HvButton* THvMainForm::ToolbarFileButton(ToolbarFileCommand command) const
{
    const auto it = fileButtons_.find(command);
    return it == fileButtons_.end() ? nullptr : it->second;
}

// An enum value outside the array gives null, a negative one too, as the cast makes it a huge
// index.
NumberBox* THvMainForm::ToolbarNumberBox(ToolbarBox box) const
{
    const auto index = static_cast<std::size_t>(box);
    return index < toolbarBoxes_.size() ? toolbarBoxes_[index] : nullptr;
}

void THvMainForm::BuildColorPopup()
{
    colorPopup_ = new ColorPopupWidget(this);
    colorPopup_->SwatchPicked = [this](std::int32_t index) { controller_->ColorSwatchClick(index); };
}

void THvMainForm::ShowColorPopup(const ColorPopupView& view)
{
    LayoutTab* root = PageRoot(view.layoutId);
    if (!colorPopup_ || !root)
        return;
    // A child is placed in its parent's coordinates, so the popup must belong to the page it opens
    // on. This comes before ShowView because setParent hides a widget.
    if (colorPopup_->parentWidget() != root)
        colorPopup_->setParent(root);
    colorPopup_->ShowView(view);
}

void THvMainForm::HideColorPopup()
{
    if (colorPopup_)
        colorPopup_->hide();
}

// Has to run before `root` is deleted: Qt deletes children with their parent, colorPopup_ would
// turn null and ShowColorPopup would do nothing from then on. A popup sitting in another page is
// left alone.
void THvMainForm::ReleaseColorPopup(QWidget* root)
{
    if (colorPopup_ && colorPopup_->parentWidget() == root) {
        colorPopup_->hide();
        colorPopup_->setParent(this);
    }
}
