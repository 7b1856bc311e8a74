/*
 * Declares the support chat's QML element. Its properties are grouped by signal: faceChanged for
 * the face, listChanged for everything derived from the ticket list, and threadChanged for the
 * open conversation. form and composer are CONSTANT pointers to members the panel owns. The
 * Q_INVOKABLE methods fire coroutines without awaiting them, while the coroutine methods are
 * public so C++ callers can await them.
 */
#pragma once
#include "api/records/support_ticket.h"
#include "api/records/ticket_thread.h"
#include "ui/support/new_ticket_form.h"
#include "ui/support/support_sources.h"
#include "ui/support/thread_composer.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>
#include <optional>

namespace velmora {

// The support chat at the foot of the help page: the user's conversations, the form for a
// new one and one open conversation kept current by a long poll. The list refreshes itself
// every 20 seconds while neither a conversation nor the form is shown.
class SupportPanel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool available READ available CONSTANT)
    Q_PROPERTY(Face face READ face NOTIFY faceChanged)
    Q_PROPERTY(bool listLoaded READ listLoaded NOTIFY listChanged)
    Q_PROPERTY(QString listError READ listError NOTIFY listChanged)
    Q_PROPERTY(QVariantList ticketRows READ ticketRows NOTIFY listChanged)
    Q_PROPERTY(QString mainButtonText READ mainButtonText NOTIFY listChanged)
    Q_PROPERTY(QString threadSubject READ threadSubject NOTIFY threadChanged)
    Q_PROPERTY(QVariantMap threadStatus READ threadStatus NOTIFY threadChanged)
    Q_PROPERTY(bool threadClosed READ threadClosed NOTIFY threadChanged)
    Q_PROPERTY(QVariantList messageRows READ messageRows NOTIFY threadChanged)
    Q_PROPERTY(velmora::NewTicketForm* form READ form CONSTANT)
    Q_PROPERTY(velmora::ThreadComposer* composer READ composer CONSTANT)

public:
    // List is the default; Form and Thread follow m_composing and m_openThread.
    enum class Face { List, Form, Thread };
    Q_ENUM(Face)

    // From QML: the process's root.
    explicit SupportPanel(QObject* parent = nullptr);
    // All backend access, clock and periods come from these sources.
    explicit SupportPanel(SupportSources sources, QObject* parent = nullptr);
    ~SupportPanel() override;

    // Fixed at construction; a later sign-in does not change it.
    bool available() const { return m_sources.available; }
    Face face() const;
    // Becomes true after the first successful load and stays true after later failures.
    bool listLoaded() const { return m_tickets.has_value(); }
    QString listError() const { return m_listError.value_or(QString()); }
    QVariantList ticketRows() const;
    QString mainButtonText() const;
    QString threadSubject() const;
    QVariantMap threadStatus() const;
    bool threadClosed() const;
    QVariantList messageRows() const;
    NewTicketForm* form() { return &m_form; }
    ThreadComposer* composer() { return &m_composer; }

    const std::optional<QList<SupportTicket>>& tickets() const { return m_tickets; }
    const std::optional<TicketThread>& openThread() const { return m_openThread; }
    bool listPolling() const { return m_listPolling; }
    bool threadPolling() const { return m_threadPolling; }

    // Loads the list and starts the 20-second refresh.
    Q_INVOKABLE void start();
    Q_INVOKABLE void reloadList();
    Q_INVOKABLE void openTicket(const QString& ticketId);
    Q_INVOKABLE void openForm();
    Q_INVOKABLE void closeForm();
    Q_INVOKABLE void back();

    // Unlike the invokable wrappers, these can be awaited to know when the work has finished.
    QCoro::Task<> loadList();
    QCoro::Task<> refreshList();
    QCoro::Task<> openTicketNow(QString ticketId);

Q_SIGNALS:
    void faceChanged();
    void listChanged();
    void threadChanged();

private:
    void showThread(const TicketThread& thread);
    void startThreadPoll();
    QCoro::Task<> runThreadPoll();

    // Must stay declared before m_form and m_composer, which are initialised from it; the composer
    // holds a reference to it.
    SupportSources m_sources;
    NewTicketForm m_form;
    ThreadComposer m_composer;
    QTimer m_listTimer;
    // Set by start(); gates the activity handler.
    bool m_listStarted = false;
    // nullopt until a load succeeds; an empty list means loaded with no tickets.
    std::optional<QList<SupportTicket>> m_tickets;
    std::optional<QString> m_listError;
    // While set, the face is Thread, refreshList skips, and the poll loop keeps running.
    std::optional<TicketThread> m_openThread;
    bool m_composing = false;
    // True while a timed refresh awaits its answer.
    bool m_listPolling = false;
    // True while runThreadPoll is running; it prevents a second loop.
    bool m_threadPolling = false;
};

}
