#pragma once
// Font metrics need a Qt Gui application; the test program's main comes from GoogleTest, so
// the application is made on first use (offscreen unless the environment says otherwise).

#include <QCoreApplication>
#include <QGuiApplication>

#include <cstdlib>

namespace metafiletest {

// True when a Qt Gui application runs (made here when no application exists yet).
inline bool EnsureGuiApplication()
{
    if (QCoreApplication::instance() == nullptr) {
        if (std::getenv("QT_QPA_PLATFORM") == nullptr) {
            setenv("QT_QPA_PLATFORM", "offscreen", 0);
        }
        static int argc = 1;
        static char name[] = "test_workbooks";
        static char* argv[] = {name, nullptr};
        static QGuiApplication* app = new QGuiApplication(argc, argv);
        (void)app;
    }
    return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr;
}

}  // namespace metafiletest
