#pragma once
// The status of a page worked out from the page: what its request card's header and note bars
// show.

#include "model/DisplayText.h"
#include "model/Length.h"
#include "ui/core/PageStatusView.h"

struct LayoutPage;

// The page's blockedReason, when set, leads the status line.
PageStatusView ComputePageStatus(const LayoutPage& page, SpecNote specNote, UiLanguage language,
                                 LengthUnit unit);
