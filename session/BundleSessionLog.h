#pragma once
// The session bundle behind the window controller's ISessionLog seam: it builds the state JSON
// of the page or form it is given, asks the view host for a control's picture (taken here, on
// the window's thread; encoded by the bundle's writer) and reads the display through the main
// window.

#include "session/SessionLog.h"
#include "ui/core/Seams.h"

#include <functional>

class QWindow;

class BundleSessionLog final : public ISessionLog {
public:
    explicit BundleSessionLog(SessionContext context);
    ~BundleSessionLog() override;
    BundleSessionLog(const BundleSessionLog&) = delete;
    BundleSessionLog& operator=(const BundleSessionLog&) = delete;

    // The window whose pictures document steps and whose screen is logged; both may be absent.
    void SetViewHost(IViewHost* host) { host_ = host; }
    void SetDisplayWindow(std::function<QWindow*()> window) { window_ = std::move(window); }

    void StartSession(const SessionStart& start) override;
    void EndSession(const MainFormState& form, std::span<const LayoutPage> pages, std::int32_t activeLayoutId,
                    const QString& masterdataState) override;
    void LogDisplayEnv() override;
    void LogUiOp(StepOp op, const QString& argsJson, const QString& summary, const ControlRef& control,
                 const LayoutPage* page) override;
    void LogReplayNote(const QString& text) override;
    void LogDebug(const QString& text) override;
    QString RegisterBundleInput(const QString& path, const QString& kind) override;
    QString RegisterBundleOutput(const QString& path, const QString& kind) override;
    void Flush() override;

    // The bundle itself, for the replay and the program's close-down.
    SessionLog& Log() { return log_; }
    const SessionLog& Log() const { return log_; }

private:
    SessionLog log_;
    IViewHost* host_ = nullptr;
    std::function<QWindow*()> window_;
};
