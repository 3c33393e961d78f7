#pragma once
// The window's number box: a line edit over a NumberBoxModel. It keeps the user's text as typed
// (a comma, an out-of-range value) for the handler's check, and reports one commit per edit:
// Enter, leaving the box, or a step with the arrow keys or the wheel. A commit empties the box's own
// undo history, so the window's Undo and Redo keys reach past a box with no typing of its own.

#include "ui/core/NumberBoxModel.h"
#include "ui/core/Seams.h"

#include <QLineEdit>

#include <functional>

class NumberBox : public QLineEdit {
public:
    explicit NumberBox(QWidget* parent = nullptr);

    // Shows the model's text; this is no edit and reports nothing. The model the box already holds
    // leaves a text being typed as it is.
    void SetModel(const NumberBoxModel& model);
    // The model with the text as it stands now.
    NumberBoxModel Model() const;

    // Called once per committed edit.
    std::function<void()> onCommit;
    // The control this box is to its handler; kind None for a box no exit needs to name.
    ControlRef control;

    // Text typed since the last commit: neither Enter pressed nor the box left.
    bool HasTypedText() const { return text() != committedText_; }
    // Commits the typed text exactly as Enter does.
    void CommitTypedText() { Commit(); }
    // Shows the committed text again; no handler runs.
    void DropTypedText();

    // Types the text and commits it, as a user pressing Enter would (tests, replay).
    void CommitText(const QString& text);

    // The narrowest width, frame and margins included, at which this box shows the text whole.
    int WidthShowing(const QString& text) const;

    // From now on, while the box is too narrow for its text, its tooltip holds the text whole.
    void HoldCutTextInToolTip();

protected:
    bool event(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    void Commit();
    void ForgetOwnUndo();
    void StepBy(int steps);

    void FollowCutText();

    NumberBoxModel model_;
    QString committedText_;
    bool cutTextInToolTip_ = false;
};
