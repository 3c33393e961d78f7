/*
 * Reads the screen geometry and scaling that Qt reports and turns the record into JSON text.
 * ReadDisplayEnvironment leaves a field at its default wherever its source is absent, and
 * BuildDisplayEnvJson works from the record alone without asking Qt again.
 */
#include "session/DisplayEnv.h"

#include "model/JsonText.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWindow>

#include <cmath>

namespace {

JsonObjectText& AddRect(JsonObjectText& object, const QRect& r)
{
    return object.Add("left", r.left()).Add("top", r.top()).Add("width", r.width()).Add("height", r.height());
}

QString RectJson(const QRect& r)
{
    JsonObjectText rect;
    return AddRect(rect, r).Text();
}

}  // namespace

DisplayEnvironment ReadDisplayEnvironment(QWindow* form)
{
    DisplayEnvironment env;
    // The cast fails without an application object and also for a plain QCoreApplication, so the
    // defaults go back before any screen or window is asked for.
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return env;
    QWindow* window = QGuiApplication::focusWindow();
    if (!window)
        window = form;
    QScreen* primary = QGuiApplication::primaryScreen();
    QScreen* screen = window && window->screen() ? window->screen() : primary;
    // The work area comes from the primary screen even when the window, and so the monitor fields,
    // belong to another one.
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
    // Only the horizontal value counts: 144 gives 144 * 100 / 96 = 150, the default 96 gives 100.
    const long scalePct = std::lround(env.dpiX * 100.0 / 96.0);
    JsonObjectText monitor;
    monitor.AddString("device", env.monitorDevice);
    return JsonObjectText()
        .Add("monitor", AddRect(monitor, env.monitor).Text())
        .Add("workArea", RectJson(env.workArea))
        .Add("window", RectJson(env.window))
        .Add("client",
             JsonObjectText().Add("width", env.client.width()).Add("height", env.client.height()).Text())
        .Add("dpi", JsonObjectText().Add("x", env.dpiX).Add("y", env.dpiY).Add("scalePct", scalePct).Text())
        .Text();
}
