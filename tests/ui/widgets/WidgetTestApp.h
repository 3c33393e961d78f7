#pragma once
// The one QApplication of the widget test program, made by whichever test needs it first.

#include <QApplication>

inline QApplication& WidgetTestApp()
{
    if (auto* existing = qobject_cast<QApplication*>(QCoreApplication::instance()))
        return *existing;
    static int argc = 1;
    static char name[] = "test_ui_widgets";
    static char* argv[] = {name, nullptr};
    return *new QApplication(argc, argv);
}
