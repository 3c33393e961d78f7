#pragma once
// The dialogs as the controller's parts ask them. A replay answers the questions itself, as the
// user it replays went on: Yes to a question, the question's own replay answer (Discard at a close)
// to a choice, and a message it would show is written into the step log as a note instead (a box
// nobody clicks would hold the replay for ever). Once a termination signal has ended the run nobody
// is asked anything: every question is answered Cancel and no message shows.

#include "ui/core/Seams.h"

#include <utility>

struct MainFormState;

class AnsweredDialogs final : public IDialogs {
public:
    // `shown` asks the user; `state` says whether a replay runs or a signal ended the run; `session`
    // takes a replay's messages.
    AnsweredDialogs(IDialogs& shown, const MainFormState& state, ISessionLog& session)
        : shown_(shown), state_(state), session_(session)
    {}

    DialogAnswer AskYesNo(const QString& text) override;
    std::optional<QString> AskText(const QString& caption, const QString& prompt,
                                   const QString& value) override;
    QString OpenFileName(const FileDialogRequest& request) override;
    QString SaveFileName(const FileDialogRequest& request) override;
    void ShowMessage(const QString& text) override;
    SaveChoice AskSaveChanges(const SaveChangesQuestion& question) override;
    DialogAnswer AskOverwrite(const QString& text) override;
    void ShowList(const QString& heading, const QStringList& lines) override;

    // The last message a replay wrote into the step log instead of showing it, emptied by taking
    // it: a failing step names what the program said.
    QString TakeReplayMessage() { return std::exchange(replayMessage_, QString()); }

private:
    enum class Asker : std::uint8_t { User, Replay, Nobody };
    Asker WhoAnswers() const;

    IDialogs& shown_;
    const MainFormState& state_;
    ISessionLog& session_;
    QString replayMessage_;
};
