/*
 * Connects the window's session log interface to the SessionLog it owns, turning forms, pages and
 * controls into the JSON texts and pictures that log takes. Most calls pass straight through; the
 * work is in the UI steps and the session's end, where state is gathered only while a session is
 * active.
 */
#include "session/BundleSessionLog.h"

#include "session/StateJson.h"
#include "xlsx/XlsxPackageWrite.h"

BundleSessionLog::BundleSessionLog(SessionContext context) : log_(std::move(context)) {}

BundleSessionLog::~BundleSessionLog()
{
    // The callback set in StartSession captures this object, so it must be gone before log_ is
    // destroyed.
    SetXlsxSaveNotes(nullptr);
}

void BundleSessionLog::StartSession(const SessionStart& start)
{
    log_.StartSession(start.appTitle, start.sourceType, start.sourceFile, start.inputKind,
                      start.captureShots);
    // What a save did besides writing (a crashed save's leftover removed) goes with the run's notes.
    SetXlsxSaveNotes([this](const QString& line) { log_.LogDebug(line); });
}

void BundleSessionLog::EndSession(const MainFormState& form, std::span<const LayoutPage> pages,
                                  std::int32_t activeLayoutId, const QString& masterdataState)
{
    if (log_.IsSessionActive())
        log_.EndSession(BuildAppStateJson(form, pages, activeLayoutId, masterdataState));
}

void BundleSessionLog::LogDisplayEnv()
{
    // Without a window source the log gets a null window.
    log_.LogDisplayEnv(window_ ? window_() : nullptr);
}

void BundleSessionLog::LogUiOp(StepOp op, const QString& argsJson, const QString& summary,
                               const ControlRef& control, const LayoutPage* page)
{
    // Checked first so that no picture is grabbed and no page state built for a step that would
    // not be logged.
    if (!log_.IsSessionActive())
        return;
    // Stays empty unless a host is set, the step names a control and the session captures shots;
    // the step is logged either way.
    ControlPicture picture;
    if (host_ && control.kind != ControlKind::None && log_.CapturesShots())
        picture = host_->GrabControlPicture(control);
    log_.LogUiOp(StepOpName(op), argsJson, summary, picture, page ? BuildLayoutStateJson(*page) : QString());
}

void BundleSessionLog::LogReplayNote(const QString& text)
{
    log_.LogReplayNote(text);
}

void BundleSessionLog::LogDebug(const QString& text)
{
    log_.LogDebug(text);
}

QString BundleSessionLog::RegisterBundleInput(const QString& path, const QString& kind)
{
    return log_.RegisterBundleInput(path, kind);
}

QString BundleSessionLog::RegisterBundleOutput(const QString& path, const QString& kind)
{
    return log_.RegisterBundleOutput(path, kind);
}

void BundleSessionLog::Flush()
{
    log_.Flush();
}
