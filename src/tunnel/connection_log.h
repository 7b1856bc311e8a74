#pragma once
#include <QCoroTask>
#include <QDateTime>
#include <QString>
#include <functional>
#include <optional>

namespace velmora {

// The connection log: the file support reads to see what a connect attempt, a route trial or
// console sharing did, line by line with the wall time and the seconds since the attempt
// began. One instance per process; every failure goes to the debug output only, never to
// the caller. The file is appended to without being held open.
class ConnectionLog
{
public:
    using WallClock = std::function<QDateTime()>;
    using Stopwatch = std::function<qint64()>; // milliseconds, monotonic

    // Above this size at a program start the log begins again from empty.
    static constexpr qint64 kResetBytes = 262'144;
    static constexpr int kTailLines = 60;

    explicit ConnectionLog(QString filePath, WallClock wallClock = {}, Stopwatch stopwatch = {});
    ConnectionLog(const ConnectionLog&) = delete;
    ConnectionLog& operator=(const ConnectionLog&) = delete;

    // "tunnel.log" in the application support folder.
    static QString defaultFilePath();
    // The process-wide log, created on the first call.
    static ConnectionLog& instance();
    // The process-wide log if it was created already.
    static ConnectionLog* existing();

    // Restarts the elapsed clock and writes the heading "=== title ===".
    void section(const QString& title);
    void line(const QString& text);
    // The last 60 lines, trimmed; none when the file is missing, empty or unreadable.
    std::optional<QString> readTail() const;

    bool hasFile() const { return m_file.has_value(); }

    // One record as written: wall time, two spaces, then the elapsed field and text.
    static QString formatLine(const QDateTime& wallTime, qint64 elapsedMs, const QString& text);
    static QString formatHeading(const QDateTime& wallTime, const QString& title);

private:
    void append(const QString& record);

    std::optional<QString> m_file;
    WallClock m_wallClock;
    Stopwatch m_stopwatch;
    std::optional<qint64> m_sectionStart;
};

// The process-wide log, opened on the first call.
QCoro::Task<ConnectionLog*> openConnectionLog();
// One line to the process-wide log, for writers that hold no instance.
void logConnection(const QString& text);

}
