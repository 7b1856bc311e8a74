/*
 * Parses and displays version strings. A strict three-part parser backs compareVersions.
 * windowsVersionText reduces an operating system description to a product name plus build.
 * persianVersion feeds versionDisplayText, which also covers the not-yet-read and unreadable
 * cases. The regular expressions are function-local statics, compiled once and reused on every
 * call.
 */
#include "ui/version_text.h"

#include "app/persian_format.h"

#include <QRegularExpression>
#include <array>

namespace velmora {

namespace {
std::optional<std::array<int, 3>> readVersion(const QString& text)
{
    static const QRegularExpression pattern(QStringLiteral("^(\\d{1,4})\\.(\\d{1,4})\\.(\\d{1,4})$"));
    const QString trimmed = text.trimmed();
    if (trimmed.size() > 20)
        return std::nullopt;
    const auto match = pattern.match(trimmed);
    if (!match.hasMatch())
        return std::nullopt;
    return std::array<int, 3>{match.captured(1).toInt(), match.captured(2).toInt(), match.captured(3).toInt()};
}
}

int compareVersions(const QString& a, const QString& b)
{
    const auto first = readVersion(a);
    const auto second = readVersion(b);
    // Two unreadable sides tie, and a single unreadable side always loses, so "abc" compares below
    // "0.0.0".
    if (!first && !second)
        return 0;
    if (!first)
        return -1;
    if (!second)
        return 1;
    // Parts compare as integers from left to right, so "1.10.0" beats "1.9.9" on its second part.
    for (size_t i = 0; i < 3; ++i) {
        if ((*first)[i] != (*second)[i])
            return (*first)[i] < (*second)[i] ? -1 : 1;
    }
    return 0;
}

QString windowsVersionText(const QString& osText)
{
    const QString text = osText.trimmed();
    if (text.isEmpty())
        return QString();
    static const QRegularExpression buildPattern(QStringLiteral("\\(\\s*Build\\s+(\\d+)"),
                                                 QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression namePattern(QStringLiteral("\"([^\"]+)\""));
    static const QRegularExpression trailingVersion(QStringLiteral("\\s\\d+\\.\\d+\\s*$"));

    const auto buildMatch = buildPattern.match(text);
    const QString build = buildMatch.hasMatch() ? buildMatch.captured(1) : QString();
    QString name = namePattern.match(text).captured(1).trimmed();
    // Without a quoted product name, the name is the text with the build group, every ')' and a
    // trailing " n.n" stripped, so "Windows 10 Home 10.0 (build 19045)" becomes "Windows 10 Home".
    if (name.isEmpty()) {
        name = text;
        if (buildMatch.hasMatch())
            name.remove(buildMatch.capturedStart(), buildMatch.capturedLength());
        name.remove(QLatin1Char(')'));
        name.remove(trailingVersion);
        name = name.trimmed();
        // If stripping leaves nothing, the trimmed input is shown as it is.
        if (name.isEmpty())
            name = text;
    }
    // Windows 11 still reports itself as 10; the build tells them apart.
    if (!build.isEmpty() && build.toLongLong() > 21999)
        name.replace(QStringLiteral("Windows 10"), QStringLiteral("Windows 11"));
    return build.isEmpty() ? name : name + QStringLiteral(" (Build ") + build + QLatin1Char(')');
}

QString persianVersion(const QString& version)
{
    QString text = toPersianDigits(version);
    // U+066B, the Arabic decimal separator, takes each dot's place between parts.
    text.replace(QLatin1Char('.'), QChar(0x066B));
    return text;
}

QString versionDisplayText(const std::optional<QString>& version, const std::optional<QString>& build)
{
    if (!version)
        return QStringLiteral("…");
    if (version->isEmpty())
        return QStringLiteral("نامشخص");
    QString text = persianVersion(*version);
    // An absent or empty build adds nothing, so only the version is shown.
    if (build && !build->isEmpty())
        text += QStringLiteral(" (") + toPersianDigits(*build) + QLatin1Char(')');
    return text;
}

}
