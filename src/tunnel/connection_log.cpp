#include "tunnel/connection_log.h"

#include "app/log_text.h"
#include "platform/app_data_dir.h"
#include "platform/data_files.h"
#include "platform/private_files.h"
#include "tunnel/tunnel_logging.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <memory>

namespace velmora {

namespace {

std::unique_ptr<ConnectionLog>& processLog()
{
    static std::unique_ptr<ConnectionLog> log;
    return log;
}

qint64 monotonicMs()
{
    static QElapsedTimer clock;
    if (!clock.isValid())
        clock.start();
    return clock.elapsed();
}

void debug(const QString& prefix, const QString& error)
{
    qCInfo(lcTunnel).noquote() << oneLogLine(prefix + error);
}

// Prepares the file: its folder exists, and a log grown past the limit starts again empty.
// Returns the error's text on failure.
std::optional<QString> prepare(const QString& path)
{
    if (path.isEmpty())
        return QStringLiteral("no application support folder");
    QString error;
    if (!platform::makePrivateFolder(QFileInfo(path).absolutePath(), error))
        return error;
    // Created here, so that the file is the user's own before the first record. A file that
    // cannot be opened now may be writable later: every record tries again.
    if (!platform::appendToDataFile(path, {}, ConnectionLog::kResetBytes, error))
        debug(QStringLiteral("دفترچهی اتصال باز نشد: "), error);
    return std::nullopt;
}

}

ConnectionLog::ConnectionLog(QString filePath, WallClock wallClock, Stopwatch stopwatch)
    : m_wallClock(wallClock ? std::move(wallClock) : WallClock(&QDateTime::currentDateTime))
    , m_stopwatch(stopwatch ? std::move(stopwatch) : Stopwatch(&monotonicMs))
{
    if (const auto error = prepare(filePath))
        debug(QStringLiteral("دفترچهی اتصال باز نشد: "), *error);
    else
        m_file = std::move(filePath);
}

QString ConnectionLog::defaultFilePath()
{
    const QString folder = platform::applicationSupportFolder();
    return folder.isEmpty() ? QString() : folder + QStringLiteral("/tunnel.log");
}

ConnectionLog& ConnectionLog::instance()
{
    auto& log = processLog();
    if (!log)
        log = std::make_unique<ConnectionLog>(defaultFilePath());
    return *log;
}

ConnectionLog* ConnectionLog::existing()
{
    return processLog().get();
}

QString ConnectionLog::formatLine(const QDateTime& wallTime, qint64 elapsedMs, const QString& text)
{
    const QString wall = wallTime.toString(Qt::ISODate).mid(11, 8);
    return wall + QStringLiteral("  ") + QString::asprintf("%5.1f", double(elapsedMs) / 1000.0)
        + QStringLiteral(" s  ") + oneLogLine(text) + QLatin1Char('\n');
}

QString ConnectionLog::formatHeading(const QDateTime& wallTime, const QString& title)
{
    const QString wall = wallTime.toString(Qt::ISODate).mid(11, 8);
    return wall + QStringLiteral("  \n=== ") + oneLogLine(title) + QStringLiteral(" ===\n");
}

void ConnectionLog::section(const QString& title)
{
    m_sectionStart = m_stopwatch();
    append(formatHeading(m_wallClock(), title));
}

void ConnectionLog::line(const QString& text)
{
    const qint64 elapsed = m_sectionStart ? m_stopwatch() - *m_sectionStart : 0;
    append(formatLine(m_wallClock(), elapsed, text));
}

void ConnectionLog::append(const QString& record)
{
    if (!m_file)
        return;
    // One open, one write, one close per record: records never interleave and the file is
    // not held open between them.
    QString error;
    if (!platform::appendToDataFile(*m_file, record.toUtf8(), -1, error))
        debug(QStringLiteral("نوشتن در دفترچهی اتصال نشد: "), error);
}

std::optional<QString> ConnectionLog::readTail() const
{
    if (!m_file)
        return std::nullopt;
    // The log starts again past kResetBytes at a start; a run may add a few times that.
    const platform::DataFileRead read = platform::readDataFile(*m_file, 64 * ConnectionLog::kResetBytes);
    if (read.outcome != platform::DataFileRead::Outcome::read) {
        if (read.outcome != platform::DataFileRead::Outcome::missing)
            debug(QStringLiteral("خواندن دفترچهی اتصال نشد: "), read.error);
        return std::nullopt;
    }
    QStringList lines = QString::fromUtf8(read.bytes).split(QLatin1Char('\n'));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast(); // the final line feed ends the last line, it starts none
    const QString tail = lines.mid(std::max<qsizetype>(0, lines.size() - kTailLines)).join(QLatin1Char('\n')).trimmed();
    if (tail.isEmpty())
        return std::nullopt;
    return tail;
}

QCoro::Task<ConnectionLog*> openConnectionLog()
{
    co_return &ConnectionLog::instance();
}

void logConnection(const QString& text)
{
    // Opening is immediate, so a writer without an instance needs no wait.
    ConnectionLog::instance().line(text);
}

}
