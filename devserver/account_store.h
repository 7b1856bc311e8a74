#pragma once
#include "clock.h"
#include "seed_reader.h"

#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <map>
#include <optional>

namespace velmora::devserver {

struct Subscription {
    QString planId;
    QString planTitle;
    QDateTime startedAt;
    QDateTime expiresAt;
};

struct Account {
    QString id;
    QString phone;
    QString status = QStringLiteral("active");   // active, suspended, deleted
    QDateTime createdAt;
    std::optional<Subscription> subscription;
};

struct Device {
    QString id;
    QString accountId;
    QString fingerprint;
    QString name;
    std::optional<QString> os;
};

// Usage figures of an account, computed from its play sessions.
struct PlayStats {
    qint64 totalMinutes = 0;
    qint64 totalSessions = 0;
    std::optional<double> averagePingImprovement;
};

// The accounts (one per phone number) and their registered devices.
class AccountStore {
public:
    explicit AccountStore(Clock clock) : m_clock(std::move(clock)) {}

    // Reads "accounts" and "newAccount" of the seed. Seeded accounts get ids a-1, a-2, …
    void loadSeed(const SeedReader& seed);

    const Account* byId(const QString& id) const;
    const Account* byPhone(const QString& phone) const;
    // The account of the phone, created (with the new-account plan) when there is none.
    const Account& findOrCreate(const QString& phone, bool* created);
    void setStatus(const QString& accountId, const QString& status);
    void setSubscription(const QString& accountId, std::optional<Subscription> subscription);

    // Registration is keyed by fingerprint: the same computer keeps its device id.
    const Device& registerDevice(const QString& accountId, const QString& fingerprint, const QString& name,
                                 const std::optional<QString>& os);
    const Device* device(const QString& id) const;

    // Ten digits starting with 9: the form the login screen sends.
    static bool isPhoneNumber(const QString& phone);

    static QJsonObject profileJson(const Account& account, const PlayStats& stats);
    static QJsonObject deviceJson(const Device& device);

private:
    Account& add(const QString& phone, const QDateTime& createdAt);

    Clock m_clock;
    std::map<QString, Account> m_accounts;    // by id
    std::map<QString, QString> m_phones;      // phone → id
    std::map<QString, Device> m_devices;      // by id
    int m_nextAccount = 1;
    int m_nextDevice = 1;
    QString m_newPlanId;
    QString m_newPlanTitle;
    double m_newPlanDays = 0;
};

}
