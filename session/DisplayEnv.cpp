#include "session/DisplayEnv.h"

#include "model/JsonText.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWindow>

#include <cmath>

namespace {

QString RectMembers(const QRect& r)
{
    return QStringLiteral("\"left\":%1,\"top\":%2,\"width\":%3,\"height\":%4")
        .arg(r.left())
        .arg(r.top())
        .arg(r.width())
        .arg(r.height());
}

}  // namespace

DisplayEnvironment ReadDisplayEnvironment(QWindow* form)
{
    DisplayEnvironment env;
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return env;
    QWindow* window = QGuiApplication::focusWindow();
    if (!window)
        window = form;
    QScreen* primary = QGuiApplication::primaryScreen();
    QScreen* screen = window && window->screen() ? window->screen() : primary;
    if (primary)
        env.workArea = primary->availableGeometry();
    if (screen) {
        env.monitorDevice = screen->name();
        env.monitor = screen->geometry();
        // Device pixels per inch, as a scaled desktop reports them (144 at 150 %).
        env.dpiX = static_cast<int>(std::lround(screen->logicalDotsPerInchX() * screen->devicePixelRatio()));
        env.dpiY = static_cast<int>(std::lround(screen->logicalDotsPerInchY() * screen->devicePixelRatio()));
    }
    if (window)
        env.window = window->frameGeometry();
    if (form)
        env.client = form->size();
    return env;
}

QString BuildDisplayEnvJson(const DisplayEnvironment& env)
{
    const long scalePct = std::lround(env.dpiX * 100.0 / 96.0);
    QString json = QStringLiteral("{\"monitor\":{\"device\":") + QuoteJsonString(env.monitorDevice) + u',';
    json += RectMembers(env.monitor) + QStringLiteral("},\"workArea\":{") + RectMembers(env.workArea);
    json += QStringLiteral("},\"window\":{") + RectMembers(env.window);
    json += QStringLiteral("},\"client\":{\"width\":%1,\"height\":%2}")
                .arg(env.client.width())
                .arg(env.client.height());
    json += QStringLiteral(",\"dpi\":{\"x\":%1,\"y\":%2,\"scalePct\":%3}}")
                .arg(env.dpiX)
                .arg(env.dpiY)
                .arg(scalePct);
    return json;
}
