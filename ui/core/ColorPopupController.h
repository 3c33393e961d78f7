#pragma once
// The mold colour popup of a page: opening it at a request swatch, the pick of a palette colour and
// the recolouring of every page. The popup names its target by layoutId, so a closed page is never
// touched.

#include "ui/core/PageCommands.h"
#include "ui/core/Seams.h"

#include <QString>

#include <cstdint>

class IControllerCalls;
class PageStore;

class ColorPopupController {
public:
    ColorPopupController(IControllerCalls& calls, PageStore& pages, IViewHost& view);
    ColorPopupController(const ColorPopupController&) = delete;
    ColorPopupController& operator=(const ColorPopupController&) = delete;

    // Set once while the controller is built (the runner comes after the pipeline, which takes this):
    // a colour pick changes its page through it.
    void SetEditRunner(IPageEditRunner& runner) { runner_ = &runner; }

    // A request swatch (ColorSwatch, index = mold): opens the popup, or closes it when it is open
    // for that mold already.
    void RequestSwatchClick(const ControlRef& sender);
    void OpenColorPopup(std::int32_t layoutId, std::int32_t moldIndex);
    // Closes the popup and forgets its target: the one way it closes.
    void HideColorPopup();
    // A page going away: the popup closes when it is that page's.
    void ForgetPage(std::int32_t layoutId);
    // The page and mold of the open popup; 0 and -1 while it is closed.
    std::int32_t TargetLayoutId() const { return targetLayoutId_; }
    std::int32_t TargetMold() const { return targetMold_; }
    // A popup swatch: gives the target mold palette colour `paletteIndex` and logs it.
    void ColorSwatchClick(std::int32_t paletteIndex);
    // Gives one mold the colour (0xRRGGBB), shows every page again and logs the step, as a pick in
    // the popup does; false with the error text for a bad index.
    bool AssignMoldColor(std::int32_t layoutId, std::int32_t moldIndex, std::int32_t colour, QString& error);
    // Sets one mold's colour (0xRRGGBB) in the page; false with the error text for a bad index.
    bool SetLayoutMoldColor(std::int32_t layoutId, std::int32_t moldIndex, std::int32_t colour,
                            QString& error);
    // Shows every page again with its mold colours (and the open popup's swatches).
    void RefreshAllMoldColors();

private:
    void RefreshColorPopup();

    IControllerCalls& calls_;
    PageStore& pages_;
    IViewHost& view_;
    IPageEditRunner* runner_ = nullptr;
    std::int32_t targetLayoutId_ = 0;
    std::int32_t targetMold_ = -1;
};
