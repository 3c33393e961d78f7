#pragma once
// The display environment of a run (monitor, work area, window, client size, dots per inch),
// logged once per session.

#include <QRect>
#include <QSize>
#include <QString>

class QWindow;

struct DisplayEnvironment {
    QString monitorDevice;
    QRect monitor;
    QRect workArea;
    QRect window;  // all zero without a window
    QSize client{0, 0};  // 0 x 0 without a form
    int dpiX = 96;
    int dpiY = 96;
};

// Reads the screens through Qt: the window is the focus window, else the form; the monitor the
// one that holds the window, else the primary screen. Works without any window and, giving an
// empty record, without any screen.
DisplayEnvironment ReadDisplayEnvironment(QWindow* form);

// {"monitor":{"device","left","top","width","height"},"workArea":{...},"window":{...},
//  "client":{"width","height"},"dpi":{"x","y","scalePct"}}, compact.
QString BuildDisplayEnvJson(const DisplayEnvironment& env);
