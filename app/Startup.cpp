/*
 * Turns a failed start into a message and an exit code, so an exception thrown by the body does
 * not leave RunStartupGuarded. PrepareStartup reports failures as runtime_error, whose text gets
 * the unknown-error prefix when the guard catches it.
 */
#include "app/Startup.h"

#include <exception>

QString UnknownStartupErrorText(const QString& detail)
{
    QString text = QStringLiteral("Unknown FMX startup exception");
    if (!detail.isEmpty())
        text += QStringLiteral(": ") + detail;
    return text;
}

int RunStartupGuarded(const std::function<int()>& body, const std::function<void(const QString&)>& showError)
{
    QString message;
    try {
        return body();
    } catch (const StartupError& e) {
        // StartupError derives from std::exception, so its handler must come first to keep the
        // message free of the prefix.
        message = QString::fromUtf8(e.what());
    } catch (const std::exception& e) {
        message = UnknownStartupErrorText(QString::fromUtf8(e.what()));
    } catch (...) {
        message = UnknownStartupErrorText(QString());
    }
    try {
        showError(message);
    } catch (...) {
        // Nothing left to tell the user with; the exit code still says the start failed.
    }
    return kStartupFailedExitCode;
}

void PrepareStartup(AppProfile& profile, AppSettings& settings, std::int32_t editionKind)
{
    QString error;
    if (!BuildAppProfile(profile, editionKind, UiLanguage::English, &error))
        throw std::runtime_error(error.toStdString());
    if (!LoadSettings(settings, profile, &error))
        throw std::runtime_error(error.toStdString());
}
