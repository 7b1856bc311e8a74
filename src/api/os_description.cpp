/*
 * Turns a platform version text into a device description. An optional "(Build N)" number is found
 * first. The name is the first quoted part, or else the text with the build marker, closing
 * parentheses and a trailing "x.y" version removed. The name is relabelled Windows 11 for builds
 * above 21999, and the build is appended.
 */
#include "api/os_description.h"

#include <QRegularExpression>

namespace velmora {

QString osDescription(const QString& platformText)
{
    static const QRegularExpression buildPattern(QStringLiteral("\\(\\s*Build\\s+(\\d+)"),
                                                 QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression quotedPattern(QStringLiteral("\"([^\"]+)\""));
    static const QRegularExpression trailingVersion(QStringLiteral("\\s\\d+\\.\\d+\\s*$"));

    const QString text = platformText.trimmed();
    if (text.isEmpty())
        return {};

    std::optional<qlonglong> build;
    if (const auto match = buildPattern.match(text); match.hasMatch()) {
        bool ok = false;
        const qlonglong number = match.captured(1).toLongLong(&ok);
        if (ok)
            build = number;
    }

    QString name;
    if (const auto quoted = quotedPattern.match(text); quoted.hasMatch()) {
        name = quoted.captured(1).trimmed();
    } else {
        // For example, "Windows 10 Version 2009 (Build 22631)" loses "(Build 22631" and ")", keeps
        // "2009" because it has no dot, and ends as "Windows 11 Version 2009 (Build 22631)".
        name = text;
        name.remove(buildPattern);
        name.remove(QLatin1Char(')'));
        name.remove(trailingVersion);
        name = name.trimmed();
    }
    if (name.isEmpty())
        name = text;

    // Windows 11 still calls itself Windows 10 in the product name.
    if (build && *build > 21999) {
        const qsizetype at = name.indexOf(QLatin1String("Windows 10"));
        if (at >= 0)
            name.replace(at, 10, QStringLiteral("Windows 11"));
    }
    if (build)
        name += QStringLiteral(" (Build ") + QString::number(*build) + QLatin1Char(')');
    return name;
}

}
