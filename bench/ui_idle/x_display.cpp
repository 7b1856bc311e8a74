/*
 * Runs a private Xvfb server as a child process and lets helper tools reach it. start picks a free
 * display number and waits until the server's socket appears. environment points DISPLAY at that
 * number, and xdotool and screenshot start their tools with it. name() is only meaningful once
 * start has set m_number. The destructor stops the server, first with terminate and then by force.
 */
#include "x_display.h"

#include <QElapsedTimer>
#include <QFile>
#include <QThread>

namespace velmora::bench {

XDisplay::~XDisplay()
{
    // Terminate is tried first, and kill only if the server has not exited within 3 s. The last
    // wait reaps the killed process.
    if (m_server.state() != QProcess::NotRunning) {
        m_server.terminate();
        if (!m_server.waitForFinished(3000))
            m_server.kill();
        m_server.waitForFinished(3000);
    }
}

bool XDisplay::start(int width, int height)
{
    // A lock file means another server holds that number. The range 90–139 allows at most 50
    // tries.
    for (int number = 90; number < 140; ++number) {
        if (QFile::exists(QStringLiteral("/tmp/.X%1-lock").arg(number)))
            continue;
        m_number = number;
        m_server.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_server.start(QStringLiteral("Xvfb"), {name(), QStringLiteral("-screen"), QStringLiteral("0"),
                                                 QStringLiteral("%1x%2x24").arg(width).arg(height),
                                                 QStringLiteral("-nolisten"), QStringLiteral("tcp")});
        // If Xvfb cannot be launched at all, start returns false at once instead of trying further
        // numbers.
        if (!m_server.waitForStarted(5000))
            return false;
        QElapsedTimer clock;
        clock.start();
        const QString socket = QStringLiteral("/tmp/.X11-unix/X%1").arg(number);
        // The server counts as up once its Unix socket exists. The loop also ends early if Xvfb
        // exits, for example because the number was taken.
        while (clock.elapsed() < 10000 && m_server.state() == QProcess::Running) {
            if (QFile::exists(socket))
                return true;
            QThread::msleep(50);
        }
        // Another display took the number between the check and the start: try the next one.
        m_server.kill();
        m_server.waitForFinished(3000);
    }
    return false;
}

QProcessEnvironment XDisplay::environment() const
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), name());
    return env;
}

QString XDisplay::xdotool(const QStringList& arguments, int timeoutMs) const
{
    QProcess tool;
    tool.setProcessEnvironment(environment());
    tool.start(QStringLiteral("xdotool"), arguments);
    // A timeout gives the same empty text as a command that printed nothing.
    if (!tool.waitForFinished(timeoutMs)) {
        tool.kill();
        tool.waitForFinished(1000);
        return {};
    }
    return QString::fromUtf8(tool.readAllStandardOutput()).trimmed();
}

bool XDisplay::screenshot(const QString& pngPath) const
{
    QProcess tool;
    tool.setProcessEnvironment(environment());
    tool.start(QStringLiteral("import"), {QStringLiteral("-window"), QStringLiteral("root"), pngPath});
    // Both conditions are needed: the tool must finish within 15 s and exit with code 0.
    return tool.waitForFinished(15000) && tool.exitCode() == 0;
}

}
