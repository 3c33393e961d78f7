#include "ui/widgets/NumberBox.h"

#include <QKeyEvent>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

NumberBox::NumberBox(QWidget* parent) : QLineEdit(parent)
{
    QObject::connect(this, &QLineEdit::editingFinished, this, [this] { Commit(); });
}

void NumberBox::SetModel(const NumberBoxModel& model)
{
    if (model == model_ && model.text == committedText_) {
        // Nothing new to show (a refill writes every box of a table): a box being typed in keeps
        // the typed text, any other box only goes back to showing its text from the start.
        if (text() != committedText_)
            return;
        if (!hasFocus()) {
            setCursorPosition(0);
            return;
        }
    }
    model_ = model;
    committedText_ = model.text;
    setText(model.text);
    setCursorPosition(0);
}

NumberBoxModel NumberBox::Model() const
{
    NumberBoxModel model = model_;
    model.text = text();
    if (const std::optional<double> value = ParseNumberBoxText(model))
        model.value = *value;
    return model;
}

void NumberBox::CommitText(const QString& text)
{
    setText(text);
    Commit();
}

int NumberBox::WidthShowing(const QString& text) const
{
    constexpr int kInnerMargin = 2;  // QLineEdit's own space either side of its text
    constexpr int kCursor = 1;
    QStyleOptionFrame option;
    initStyleOption(&option);
    const QMargins margins = textMargins();
    const int content =
        fontMetrics().horizontalAdvance(text) + 2 * kInnerMargin + kCursor + margins.left() + margins.right();
    return style()->sizeFromContents(QStyle::CT_LineEdit, &option, QSize(content, height()), this).width();
}

void NumberBox::HoldCutTextInToolTip()
{
    if (cutTextInToolTip_)
        return;
    cutTextInToolTip_ = true;
    QObject::connect(this, &QLineEdit::textChanged, this, [this] { FollowCutText(); });
    FollowCutText();
}

void NumberBox::FollowCutText()
{
    if (cutTextInToolTip_)
        setToolTip(WidthShowing(text()) > width() ? text() : QString());
}

void NumberBox::resizeEvent(QResizeEvent* event)
{
    QLineEdit::resizeEvent(event);
    FollowCutText();
}

void NumberBox::Commit()
{
    ForgetOwnUndo();  // the typing is an edit of the window's now
    if (text() == committedText_)
        return;
    committedText_ = text();
    model_ = Model();
    if (onCommit)
        onCommit();
}

void NumberBox::ForgetOwnUndo()
{
    if (!isUndoAvailable() && !isRedoAvailable())
        return;
    const int cursor = cursorPosition();
    setText(text());  // QLineEdit empties its undo history on setText
    setCursorPosition(cursor);
}

void NumberBox::DropTypedText()
{
    if (!HasTypedText())
        return;
    setText(committedText_);
    setCursorPosition(0);
}

bool NumberBox::event(QEvent* event)
{
    // Undo and redo keys are the box's only while it has typing of its own to undo or redo;
    // otherwise they reach the window's Undo and Redo.
    if (event->type() == QEvent::ShortcutOverride) {
        const auto* key = static_cast<QKeyEvent*>(event);
        const QKeyCombination combination = key->keyCombination();
        const Qt::KeyboardModifiers modifiers = combination.keyboardModifiers() & ~Qt::KeypadModifier;
        const bool undo = combination.key() == Qt::Key_Z && modifiers == Qt::ControlModifier;
        const bool redo =
            (combination.key() == Qt::Key_Y && modifiers == Qt::ControlModifier)
            || (combination.key() == Qt::Key_Z && modifiers == (Qt::ControlModifier | Qt::ShiftModifier));
        if ((undo && !isUndoAvailable()) || (redo && !isRedoAvailable())) {
            event->ignore();
            return true;
        }
    }
    return QLineEdit::event(event);
}

void NumberBox::StepBy(int steps)
{
    if (isReadOnly() || !(model_.step > 0))
        return;
    const NumberBoxModel current = Model();
    const double value = std::clamp(current.value + steps * model_.step, model_.minimum, model_.maximum);
    setText(NumberBoxText(model_, value));
    Commit();
}

void NumberBox::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Up || event->key() == Qt::Key_Down) {
        StepBy(event->key() == Qt::Key_Up ? 1 : -1);
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void NumberBox::wheelEvent(QWheelEvent* event)
{
    // Only a box being edited takes the wheel, so scrolling a grid past it changes nothing.
    if (!hasFocus()) {
        event->ignore();
        return;
    }
    const int notches = event->angleDelta().y() / 120;
    if (notches != 0)
        StepBy(notches);
    event->accept();
}
