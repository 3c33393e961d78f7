#pragma once
// Seams for a window that runs without their real counterparts: a session log that records nothing
// (before the session bundle is wired in) and the steady clock.

#include "ui/core/Seams.h"

class QuietSessionLog final : public ISessionLog {
public:
    void StartSession(const SessionStart&) override {}
    void EndSession(const MainFormState&, std::span<const LayoutPage>, std::int32_t, const QString&) override
    {}
    void LogDisplayEnv() override {}
    void LogUiOp(StepOp, const QString&, const QString&, const ControlRef&, const LayoutPage*) override {}
    void LogReplayNote(const QString&) override {}
    void LogDebug(const QString&) override {}
    QString RegisterBundleInput(const QString& path, const QString&) override { return path; }
    QString RegisterBundleOutput(const QString& path, const QString&) override { return path; }
    void Flush() override {}
};

class SteadyClock final : public IClock {
public:
    std::uint64_t NowMs() const override;
};
