#pragma once
#include "account_store.h"
#include "clock.h"
#include "pending_reply.h"
#include "seed_reader.h"

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QString>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace velmora::devserver {

struct SupportMessage {
    QString id;
    QString sender;          // user, admin
    QString body;
    QDateTime createdAt;
    QString authorName;
    QString attachmentPath;
    QString attachmentToken;
};

struct SupportTicket {
    QString id;
    QString accountId;
    QString subject;
    QString status = QStringLiteral("waiting");   // waiting, answered, closed
    QDateTime createdAt;
    QList<SupportMessage> messages;
    std::optional<QDateTime> userReadAt;
    std::optional<QDateTime> adminReadAt;
    quint64 version = 1;
};

// The support conversations. Every change the user can see (a message, a status, support
// having read the conversation) raises the conversation's version and answers the long
// polls waiting on it. Support's side is played by the control surface and, for
// demonstrations, by an automatic first answer.
class SupportDesk : public QObject {
    Q_OBJECT
public:
    struct AutoReply {
        int readAfterMs = 0;      // support marks a new user message as read; 0: never
        int answerAfterMs = 0;    // support answers a new conversation; 0: never
        QString author;
        QString body;
    };

    SupportDesk(Clock clock, const AccountStore& accounts, QObject* parent = nullptr);

    // Reads "support" (the automatic answer) and each seeded account's "tickets".
    void loadSeed(const SeedReader& seed);
    void setAutoReply(const AutoReply& reply) { m_autoReply = reply; }
    const AutoReply& autoReply() const { return m_autoReply; }

    // The account's own conversation, or none (also for another account's).
    SupportTicket* find(const QString& accountId, const QString& ticketId);
    SupportTicket* findAny(const QString& ticketId);

    QJsonObject listJson(const QString& accountId) const;
    QJsonObject threadJson(const SupportTicket& ticket) const;
    // Marks support's messages as read by the user (the conversation is on the user's screen).
    void readByUser(SupportTicket& ticket);

    SupportTicket& create(const QString& accountId, const QString& subject, const QString& body);
    void addUserMessage(SupportTicket& ticket, const QString& body, const QString& attachmentPath = {},
                        const QString& attachmentToken = {});
    void addAdminMessage(SupportTicket& ticket, const QString& body, const QString& author);
    void setStatus(SupportTicket& ticket, const QString& status);
    void readByAdmin(SupportTicket& ticket);

    // The long poll: the thread at once when `since` is not the current version, otherwise a
    // held answer that completes with the thread on the next change, or with 204 after `holdMs`.
    std::shared_ptr<PendingReply> waitForChange(SupportTicket& ticket, const QString& since, int holdMs);
    static QString versionText(const SupportTicket& ticket);

private:
    QJsonObject ticketJson(const SupportTicket& ticket) const;
    void changed(SupportTicket& ticket);
    void scheduleSupport(const QString& ticketId, bool answer);
    SupportMessage& append(SupportTicket& ticket, const QString& sender, const QString& body, const QDateTime& at);

    Clock m_clock;
    const AccountStore& m_accounts;
    AutoReply m_autoReply;
    std::map<QString, SupportTicket> m_tickets;
    std::map<QString, std::vector<std::weak_ptr<PendingReply>>> m_waiters;
    int m_nextTicket = 1;
    int m_nextMessage = 1;
};

}
