#pragma once
#include "api/records/ticket_thread.h"
#include "ui/support/support_sources.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QtQml/qqmlregistration.h>
#include <optional>

namespace velmora {

// The reply box of an open conversation: text replies, images from a file, and the
// connection log pasted into the reply.
class ThreadComposer : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("belongs to a SupportPanel")
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY textChanged)
    Q_PROPERTY(QString error READ error NOTIFY stateChanged)
    Q_PROPERTY(bool sending READ sending NOTIFY stateChanged)
    Q_PROPERTY(int textLimit READ textLimit CONSTANT)
    Q_PROPERTY(QStringList imageFilters READ imageFilters CONSTANT)

public:
    static constexpr int kTextLimit = 4000;

    explicit ThreadComposer(const SupportSources& sources, QObject* parent = nullptr);

    QString text() const { return m_text; }
    // Typing stops at the limit: a longer text keeps its first characters.
    void setText(const QString& text);
    QString error() const { return m_error.value_or(QString()); }
    bool sending() const { return m_sending; }
    int textLimit() const { return kTextLimit; }
    // The file picker's one filter: PNG, JPEG and WebP files.
    static QStringList imageFilters();

    // A fresh box for the conversation that just opened.
    void reset(const QString& ticketId);

    Q_INVOKABLE void send();
    // The picked file (a local file URL); cancelled pickers never call this.
    Q_INVOKABLE void sendImage(const QUrl& file);
    Q_INVOKABLE void attachLog();

    QCoro::Task<> sendNow();
    QCoro::Task<> sendImageNow(QString path);

    // The reply with the log appended, the last 4000 characters when longer.
    static QString withLog(const QString& reply, const QString& log);

Q_SIGNALS:
    void textChanged();
    void stateChanged();
    // The reply box's text was replaced as a whole; the cursor goes to its end.
    void textReplaced();
    void answered(const velmora::TicketThread& thread);

private:
    QCoro::Task<> deliver(QCoro::Task<TicketThread> call, bool clearText);
    void setError(std::optional<QString> error);

    const SupportSources& m_sources;
    QString m_ticketId;
    quint64 m_generation = 0;
    QString m_text;
    std::optional<QString> m_error;
    bool m_sending = false;
};

}
