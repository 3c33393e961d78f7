/*
 * Stands between the code that asks and the dialogs that reach the user: each call first has
 * WhoAnswers read the shared form state, then goes to the user, to a replay's ready answer or to
 * nobody. Questions passed on to the user read that state again once the dialog returns, because a
 * signal can arrive while it is open. Messages return nothing, so they need no second look.
 */
#include "ui/core/AnsweredDialogs.h"

#include "ui/core/MainFormState.h"

AnsweredDialogs::Asker AnsweredDialogs::WhoAnswers() const
{
    // Tested before the replay flag, so a replay ended by a signal stops giving its automatic Yes.
    if (state_.EndedBySignal)
        return Asker::Nobody;
    return state_.ReplayMode ? Asker::Replay : Asker::User;
}

DialogAnswer AnsweredDialogs::AskYesNo(const QString& text)
{
    switch (WhoAnswers()) {
    case Asker::User: {
        // Held in a local so that the flag is read after the dialog closes: a Yes clicked after
        // the signal still comes back as Closed.
        const DialogAnswer answer = shown_.AskYesNo(text);
        return state_.EndedBySignal ? DialogAnswer::Closed : answer;
    }
    case Asker::Replay: return DialogAnswer::Yes;
    case Asker::Nobody: break;
    }
    return DialogAnswer::Closed;
}

DialogAnswer AnsweredDialogs::AskOverwrite(const QString& text)
{
    switch (WhoAnswers()) {
    case Asker::User: {
        const DialogAnswer answer = shown_.AskOverwrite(text);
        return state_.EndedBySignal ? DialogAnswer::Closed : answer;
    }
    // Unlike AskYesNo, a replay declines here, so it never agrees to replace something by itself.
    case Asker::Replay: return DialogAnswer::No;
    case Asker::Nobody: break;
    }
    return DialogAnswer::Closed;
}

SaveChoice AnsweredDialogs::AskSaveChanges(const SaveChangesQuestion& question)
{
    switch (WhoAnswers()) {
    case Asker::User: {
        const SaveChoice choice = shown_.AskSaveChanges(question);
        // A signal while the question was open ends the run: the answer no longer counts.
        return state_.EndedBySignal ? SaveChoice::Cancel : choice;
    }
    case Asker::Replay: return question.replayAnswer;
    case Asker::Nobody: break;
    }
    return SaveChoice::Cancel;
}

std::optional<QString> AnsweredDialogs::AskText(const QString& caption, const QString& prompt,
                                                const QString& value)
{
    // A replay is not answered here: its request goes on to the shown dialogs like a user's.
    if (WhoAnswers() == Asker::Nobody)
        return std::nullopt;
    std::optional<QString> text = shown_.AskText(caption, prompt, value);
    return state_.EndedBySignal ? std::nullopt : text;
}

QString AnsweredDialogs::OpenFileName(const FileDialogRequest& request)
{
    // An empty path means no file was chosen, here and after a signal during the dialog.
    if (WhoAnswers() == Asker::Nobody)
        return QString();
    const QString path = shown_.OpenFileName(request);
    return state_.EndedBySignal ? QString() : path;
}

QString AnsweredDialogs::SaveFileName(const FileDialogRequest& request)
{
    if (WhoAnswers() == Asker::Nobody)
        return QString();
    const QString path = shown_.SaveFileName(request);
    return state_.EndedBySignal ? QString() : path;
}

void AnsweredDialogs::ShowMessage(const QString& text)
{
    switch (WhoAnswers()) {
    case Asker::User: shown_.ShowMessage(text); break;
    case Asker::Replay:
        // Replaces a message not yet taken, so only the latest can be fetched.
        replayMessage_ = text;
        session_.LogReplayNote(QStringLiteral("Message: ") + text);
        break;
    case Asker::Nobody: break;
    }
}

void AnsweredDialogs::ShowList(const QString& heading, const QStringList& lines)
{
    switch (WhoAnswers()) {
    case Asker::User: shown_.ShowList(heading, lines); break;
    case Asker::Replay:
        // Heading "Left over" with lines "A" and "B" becomes "Left over A B".
        replayMessage_ = (QStringList{heading} + lines).join(u' ');
        session_.LogReplayNote(QStringLiteral("Message: ") + replayMessage_);
        break;
    case Asker::Nobody: break;
    }
}
