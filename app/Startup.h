#pragma once
// The start-up guard of the program entry and the steps before the window exists.

#include "app/AppProfile.h"
#include "app/Settings.h"

#include <QString>

#include <functional>
#include <stdexcept>

// A start-up failure whose message is shown as it stands.
class StartupError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

inline constexpr int kStartupFailedExitCode = 1;

// The message shown for an error that is not a StartupError; the error's own text follows it.
QString UnknownStartupErrorText(const QString& detail);

// Runs the start-up and the message loop (body) inside the guard: an escaping StartupError
// shows its message, any other error "Unknown FMX startup exception: <its text>"; both give
// kStartupFailedExitCode. Otherwise the body's own exit code is returned.
int RunStartupGuarded(const std::function<int()>& body, const std::function<void(const QString&)>& showError);

// Builds the profile for an English run and loads the settings. A file-system failure while
// locating the folders throws a std::runtime_error with its reason (caught by the guard).
void PrepareStartup(AppProfile& profile, AppSettings& settings, std::int32_t editionKind);
