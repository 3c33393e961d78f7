#pragma once
// The state JSON that fingerprints a layout page for the step log and the replay's checks, and
// the application state that ends a session. Both depend only on the records they read, so two
// runs that reached one state write one text.

#include <QString>

#include <cstdint>
#include <span>

class MasterdataStore;
struct LayoutPage;
struct MainFormState;
struct MasterdataEditorState;

// {"layoutId","layoutName","filePath","moldCount","quantityFingerprint","arm","rules","result",
//  "view","selection","editHistoryIndex","masterdataRevisionSeen","settingsRevisionSeen"},
// compact; a value that is not finite is written as 0.
QString BuildLayoutStateJson(const LayoutPage& page);

// {"mode","selectedRow","unsaved","revision","moldCount","armCount","records"}: the masterdata tabs'
// list and row, whether edits wait for Save, the masterdata's revision and a SHA-256 of the values
// the program works with (names, sizes, weights, counts, colours, arm lengths and riser lists).
QString BuildMasterdataStateJson(const MasterdataStore& masterdata, const MasterdataEditorState& editor);

// {"layoutCount","activeLayoutId","activeLayoutName","workbookPath","activePage","masterdata"}: the
// active page is the one of `pages` whose layoutId is activeLayoutId (-1 or an unknown id: none,
// "activePage":null); "masterdata" holds `masterdataState` and is left out when that is empty.
QString BuildAppStateJson(const MainFormState& form, std::span<const LayoutPage> pages,
                          std::int32_t activeLayoutId, const QString& masterdataState = QString());
