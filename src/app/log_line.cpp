/*
 * Escapes characters that can break a log line and can wrap the process's Qt message handler so
 * every message goes through the same escaping. oneLogLine returns the text untouched when nothing
 * needs escaping and otherwise rebuilds it character by character. The installed handler forwards
 * the escaped text to whichever handler it replaced.
 */
#include "app/log_line.h"

#include "app/log_text.h"

#include <algorithm>

namespace velmora {

namespace {

// DEL (0x7f) is counted with the C1 range.
bool breaksLines(char16_t c)
{
    // C0 and C1 controls, and the line and paragraph separators some viewers break at.
    return c < 0x20 || (c >= 0x7f && c <= 0x9f) || c == 0x2028 || c == 0x2029;
}

}

QString oneLogLine(const QString& text)
{
    // Fast path: text with nothing to escape is returned as it is, with no copy built.
    const bool clean = std::none_of(text.begin(), text.end(), [](QChar c) { return breaksLines(c.unicode()); });
    if (clean)
        return text;
    QString line;
    line.reserve(text.size() + 8);
    for (const QChar c : text) {
        switch (c.unicode()) {
        case u'\n': line += QStringLiteral("\\n"); break;
        case u'\r': line += QStringLiteral("\\r"); break;
        case u'\t': line += QStringLiteral("\\t"); break;
        default:
            if (breaksLines(c.unicode()))
                line += QStringLiteral("\\u%1").arg(int(c.unicode()), 4, 16, QLatin1Char('0'));
            else
                line += c;
        }
    }
    return line;
}

namespace {
QtMessageHandler previousHandler = nullptr;

void oneLineHandler(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    // When the replaced handler was null, the message goes nowhere.
    if (previousHandler)
        previousHandler(type, context, oneLogLine(message));
}
}

void keepLogMessagesToOneLine()
{
    previousHandler = qInstallMessageHandler(oneLineHandler);
}

void logLine(const QLoggingCategory& category, const QString& text)
{
    // noquote keeps QDebug from adding quotes around the already escaped text.
    qCInfo(category).noquote() << oneLogLine(text);
}

}
