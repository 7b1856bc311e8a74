/*
 * Runs one program on the benchmark's X display and drives it through xdotool: start launches it
 * with the display forced into its environment and finds its window by exact title, and the input
 * methods then act on that window or on whatever has the focus. The window ID is set only by
 * start, so click and wheel need a successful start first.
 */
#include "client_driver.h"

namespace velmora::bench {

ClientDriver::ClientDriver(const XDisplay& display, QString program, QProcessEnvironment environment)
    : m_display(display)
    , m_program(std::move(program))
    , m_environment(std::move(environment))
{
    // Set after the caller's environment is taken, so these two always override whatever it holds.
    m_environment.insert(QStringLiteral("DISPLAY"), display.name());
    m_environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
}

ClientDriver::~ClientDriver()
{
    stop();
}

bool ClientDriver::start(const QString& windowTitle)
{
    m_process.setProcessEnvironment(m_environment);
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // The program's standard output is discarded; its stderr goes to the bench's own.
    m_process.setStandardOutputFile(QProcess::nullDevice());
    m_process.start(m_program, {});
    if (!m_process.waitForStarted(10000))
        return false;
    // --sync waits until the window is mapped.
    m_window = m_display.xdotool({QStringLiteral("search"), QStringLiteral("--sync"), QStringLiteral("--onlyvisible"),
                                  QStringLiteral("--name"), QLatin1Char('^') + windowTitle + QLatin1Char('$')},
                                 30000).section(QLatin1Char('\n'), 0, 0);
    if (m_window.isEmpty())
        return false;
    // Gives keyboard focus here, since typeText and key name no window.
    m_display.xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), m_window});
    return true;
}

void ClientDriver::stop()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    m_process.terminate();
    // Up to eight seconds for an orderly exit before a kill; the final wait reaps.
    if (!m_process.waitForFinished(8000))
        m_process.kill();
    m_process.waitForFinished(3000);
}

void ClientDriver::typeText(const QString& text) const
{
    m_display.xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("60"), text});
}

void ClientDriver::key(const QString& keyName) const
{
    m_display.xdotool({QStringLiteral("key"), keyName});
}

void ClientDriver::wheel(int x, int y, int notches) const
{
    m_display.xdotool({QStringLiteral("mousemove"), QStringLiteral("--window"), m_window, QString::number(x),
                       QString::number(y), QStringLiteral("click"), QStringLiteral("--repeat"),
                       QString::number(qAbs(notches)), notches > 0 ? QStringLiteral("5") : QStringLiteral("4")});
}

void ClientDriver::click(int x, int y) const
{
    m_display.xdotool({QStringLiteral("mousemove"), QStringLiteral("--window"), m_window, QString::number(x),
                       QString::number(y), QStringLiteral("click"), QStringLiteral("1")});
}

}
