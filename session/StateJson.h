#pragma once
// The state JSON that fingerprints a layout page for the step log and the replay's checks, and
// the application state that ends a session. Both depend only on the records they read, so two
// runs that reached one state write one text.

#include <QString>

#include <cstdint>
#include <span>

struct LayoutPage;
struct MainFormState;

// {"layoutId","layoutName","filePath","moldCount","quantityFingerprint","arm","rules","result",
//  "view","selection","editHistoryIndex","masterdataRevisionSeen","settingsRevisionSeen"},
// compact; a value that is not finite is written as 0.
QString BuildLayoutStateJson(const LayoutPage& page);

// {"layoutCount","activeLayoutId","activeLayoutName","workbookPath","activePage"}: the active page
// is the one of `pages` whose layoutId is activeLayoutId (-1 or an unknown id: none,
// "activePage":null).
QString BuildAppStateJson(const MainFormState& form, std::span<const LayoutPage> pages,
                          std::int32_t activeLayoutId);
