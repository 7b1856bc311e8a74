#pragma once
#include "x_display.h"

#include <QProcess>
#include <QString>

namespace velmora::bench {

// One running client (or the minimal window) on the X display, driven by keys and clicks.
class ClientDriver
{
public:
    ClientDriver(const XDisplay& display, QString program, QProcessEnvironment environment);
    ~ClientDriver();
    ClientDriver(const ClientDriver&) = delete;
    ClientDriver& operator=(const ClientDriver&) = delete;

    // Starts the program and waits for its window with the given title; false when none shows.
    bool start(const QString& windowTitle);
    void stop();
    qint64 pid() const { return m_process.processId(); }
    bool running() const { return m_process.state() == QProcess::Running; }

    void typeText(const QString& text) const;
    void key(const QString& keyName) const;
    // A left click at a point given in the window's own coordinates.
    void click(int x, int y) const;
    // Turns the mouse wheel over a point: down (positive notches) or up.
    void wheel(int x, int y, int notches) const;

private:
    const XDisplay& m_display;
    QString m_program;
    QProcessEnvironment m_environment;
    QProcess m_process;
    QString m_window;
};

}
