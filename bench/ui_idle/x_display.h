#pragma once
#include <QProcess>
#include <QString>
#include <QStringList>

namespace velmora::bench {

// A virtual X display (Xvfb) of its own, and the xdotool calls that drive windows on it.
class XDisplay
{
public:
    XDisplay() = default;
    ~XDisplay();
    XDisplay(const XDisplay&) = delete;
    XDisplay& operator=(const XDisplay&) = delete;

    // Starts Xvfb on the first free display number from 90; false when it does not come up.
    bool start(int width = 1280, int height = 800);
    QString name() const { return QStringLiteral(":%1").arg(m_number); }

    // Runs xdotool with the arguments on this display; its trimmed output, or an empty text.
    QString xdotool(const QStringList& arguments, int timeoutMs = 15000) const;
    // Saves the whole screen as a PNG (ImageMagick's import); false when it cannot.
    bool screenshot(const QString& pngPath) const;

private:
    QProcessEnvironment environment() const;

    int m_number = -1;
    QProcess m_server;
};

}
