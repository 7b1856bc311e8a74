/*
 * Builds a short operating system description: the distribution's pretty name in quotes, followed
 * by the kernel's major and minor version. Example: PRETTY_NAME="Example OS 1" with kernel release
 * 6.8.0-45 gives "Example OS 1" 6.8. The name falls back to Linux when /etc/os-release is
 * unreadable or has no such line.
 */
#include "platform/os_version.h"

#include <QFile>
#include <QRegularExpression>
#include <sys/utsname.h>

namespace velmora::platform {

QString osLabel()
{
    return QStringLiteral("لینوکس");
}

QString osVersionText()
{
    QString name = QStringLiteral("Linux");
    QFile release(QStringLiteral("/etc/os-release"));
    if (release.open(QIODevice::ReadOnly)) {
        for (const QByteArray& line : release.readAll().split('\n')) {
            if (line.startsWith("PRETTY_NAME=")) {
                // 12 is the length of PRETTY_NAME=.
                name = QString::fromUtf8(line.mid(12)).trimmed();
                name.remove(QLatin1Char('"'));
                break;
            }
        }
    }
    utsname uts{};
    QString kernel;
    if (uname(&uts) == 0) {
        const auto match = QRegularExpression(QStringLiteral("^(\\d+\\.\\d+)")).match(QString::fromLatin1(uts.release));
        kernel = match.captured(1);
    }
    // When uname fails, the kernel part and its space are left out.
    return QLatin1Char('"') + name + QLatin1Char('"') + (kernel.isEmpty() ? QString() : QLatin1Char(' ') + kernel);
}

}
