#pragma once
// The mold colour popup: a title and the 64 palette swatches, painted from the view the controller
// computed. A click on an enabled swatch reports its palette index; nothing else happens here.

#include "ui/core/ColorPopup.h"

#include <QFrame>

#include <functional>

class QLabel;

class ColorPopupWidget : public QFrame {
public:
    explicit ColorPopupWidget(QWidget* parent = nullptr);

    void ShowView(const ColorPopupView& view);
    const ColorPopupView& View() const { return view_; }
    // The swatch's rectangle in the popup (tests click it).
    QRect SwatchRect(std::int32_t index) const;

    std::function<void(std::int32_t paletteIndex)> SwatchPicked;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    std::int32_t SwatchAt(QPoint point) const;

    ColorPopupView view_;
    QLabel* title_ = nullptr;
};
