#pragma once
// The program's one window. Its state lives in MainFormState; the widgets stay thin.

#include "ui/MainFormState.h"

#include <QMainWindow>

#include <functional>

class QLabel;
class QShowEvent;
class QTabWidget;
class QTimer;
class QToolBar;

class THvMainForm : public QMainWindow, public MainFormState {
public:
    // Builds the form and runs its start-up (FormCreate) with the process-wide profile and the
    // process arguments.
    explicit THvMainForm(QWidget* parent = nullptr);
    ~THvMainForm() override;

    THvMainForm(const THvMainForm&) = delete;
    THvMainForm& operator=(const THvMainForm&) = delete;

    QToolBar* HeaderToolBar = nullptr;
    QLabel* ToolBarLabel = nullptr;
    QTabWidget* TabControlMain = nullptr;
    QTimer* AnimationTimer = nullptr;

    // Called after each show, once the show handler has run (the program uses it for automation).
    std::function<void()> AfterShow;

    void FormCreate();
    void FormShow();
    void FormDestroy();
    void AnimationTimerTick();

protected:
    void showEvent(QShowEvent* event) override;

private:
    bool destroyed_ = false;
};
