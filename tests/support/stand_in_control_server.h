#pragma once
#include <QByteArrayList>
#include <QElapsedTimer>
#include <QLocalServer>
#include <QTemporaryDir>
#include <functional>

namespace velmora::test {

// A control channel in place of the engine's: a local server on a temporary path that
// reads each request through its empty line and answers as the test scripts it.
class StandInControlServer : public QObject
{
    Q_OBJECT
public:
    struct Answer
    {
        QByteArrayList chunks;   // written one by one, `gapMs` apart
        int gapMs = 40;
        int delayMs = 0;         // before the first chunk
        bool close = true;       // false: keep the connection open after the chunks
    };
    using Script = std::function<Answer(const QByteArray& request)>;

    StandInControlServer();

    QString path() const { return m_path; }
    void listen();
    void setScript(Script script) { m_script = std::move(script); }
    // Answers every request with this text in one chunk.
    void answerAlways(const QByteArray& reply);

    const QByteArrayList& requests() const { return m_requests; }
    // Milliseconds since the server was made, per request arrival and per answer's end.
    const QList<qint64>& arrivals() const { return m_arrivals; }
    const QList<qint64>& answered() const { return m_answered; }

private:
    void serve(QLocalSocket* socket);

    QTemporaryDir m_dir;
    QString m_path;
    QLocalServer m_server;
    Script m_script;
    QByteArrayList m_requests;
    QList<qint64> m_arrivals;
    QList<qint64> m_answered;
    QElapsedTimer m_clock;
};

}
