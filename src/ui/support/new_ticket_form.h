#pragma once
#include "api/records/ticket_thread.h"
#include "ui/support/support_sources.h"

#include <QMap>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <optional>

namespace velmora {

// The new-conversation form: subject and body as typed, their checks, and the send.
class NewTicketForm : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("belongs to a SupportPanel")
    Q_PROPERTY(QString subject READ subject WRITE setSubject NOTIFY subjectChanged)
    Q_PROPERTY(QString body READ body WRITE setBody NOTIFY bodyChanged)
    Q_PROPERTY(QString subjectError READ subjectError NOTIFY stateChanged)
    Q_PROPERTY(QString bodyError READ bodyError NOTIFY stateChanged)
    Q_PROPERTY(QString formError READ formError NOTIFY stateChanged)
    Q_PROPERTY(bool sending READ sending NOTIFY stateChanged)
    Q_PROPERTY(int subjectLimit READ subjectLimit CONSTANT)
    Q_PROPERTY(int bodyLimit READ bodyLimit CONSTANT)

public:
    static constexpr int kSubjectLimit = 120;
    static constexpr int kBodyLimit = 4000;

    explicit NewTicketForm(const SupportSources& sources, QObject* parent = nullptr);

    QString subject() const { return m_subject; }
    // Typing stops at the limit: a longer text keeps its first characters.
    void setSubject(const QString& text);
    QString body() const { return m_body; }
    void setBody(const QString& text);
    QString subjectError() const { return m_fieldErrors.value(QStringLiteral("subject")); }
    QString bodyError() const { return m_fieldErrors.value(QStringLiteral("body")); }
    const QMap<QString, QString>& fieldErrors() const { return m_fieldErrors; }
    QString formError() const { return m_formError.value_or(QString()); }
    bool sending() const { return m_sending; }
    int subjectLimit() const { return kSubjectLimit; }
    int bodyLimit() const { return kBodyLimit; }

    // An empty form, as when it opens.
    void reset();
    // Checks the form; when it may go, creates the conversation and emits `created`.
    Q_INVOKABLE void send();
    QCoro::Task<> sendNow();

Q_SIGNALS:
    void subjectChanged();
    void bodyChanged();
    void stateChanged();
    void created(const velmora::TicketThread& thread);

private:
    void dropFixedErrors();

    const SupportSources& m_sources;
    QString m_subject;
    QString m_body;
    QMap<QString, QString> m_fieldErrors;
    std::optional<QString> m_formError;
    bool m_sending = false;
};

}
