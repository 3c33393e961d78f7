#pragma once
// The "Settings" tab: the two clearance boxes, the mm/inch switch, Apply and the status line.
// It shows what the controller gives it and forwards clicks to it.

#include "ui/core/SettingsTab.h"

#include <QWidget>

class HvButton;
class MainController;
class NumberBox;
class QLabel;

class SettingsTabWidget : public QWidget {
public:
    SettingsTabWidget(MainController& controller, QWidget* parent = nullptr);

    void Show(const SettingsTabView& view);
    void ShowUnitSwitch(LengthUnit unit);
    void SetStatus(const QString& text);

    NumberBox* Box(SettingsField field) const;
    HvButton* ApplyButton() const { return applyButton_; }
    QLabel* StatusLabel() const { return statusLabel_; }
    QWidget* MmSegment() const { return mmSegment_; }
    QWidget* InchSegment() const { return inchSegment_; }

private:
    MainController& controller_;
    QLabel* heading_ = nullptr;
    QWidget* spacer_ = nullptr;
    HvButton* applyButton_ = nullptr;
    QLabel* minLabel_ = nullptr;
    QLabel* targetLabel_ = nullptr;
    QLabel* unitLabel_ = nullptr;
    NumberBox* minBox_ = nullptr;
    NumberBox* targetBox_ = nullptr;
    QWidget* mmSegment_ = nullptr;
    QWidget* inchSegment_ = nullptr;
    QLabel* statusLabel_ = nullptr;
};
