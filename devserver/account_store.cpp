/*
 * Keeps the development server's accounts and devices in memory. loadSeed fills them from the seed
 * and reads the plan that new accounts get; findOrCreate, the two setters and registerDevice then
 * change them at run time. m_accounts is keyed by id and m_phones maps each phone to an id, and
 * add writes both together. Ids come from counters that only grow. profileJson and deviceJson turn
 * an account or device into the JSON objects sent to clients.
 */
#include "account_store.h"

#include <QJsonValue>

namespace velmora::devserver {

namespace {
// The values a seeded status may take. setStatus does not check against this list.
const QStringList kStatuses{QStringLiteral("active"), QStringLiteral("suspended"), QStringLiteral("deleted")};
}

bool AccountStore::isPhoneNumber(const QString& phone)
{
    // For example "9121234567" passes, while "09121234567" (eleven digits) and "8121234567" fail.
    // The range check below admits only ASCII digits.
    if (phone.size() != 10 || !phone.startsWith(QLatin1Char('9')))
        return false;
    for (QChar c : phone)
        if (c < u'0' || c > u'9')
            return false;
    return true;
}

void AccountStore::loadSeed(const SeedReader& seed)
{
    // Missing fields under newAccount fall back to a "trial" plan id, a default title and 3 days.
    const SeedReader fresh = seed.child(QStringLiteral("newAccount")).child(QStringLiteral("subscription"));
    m_newPlanId = fresh.textOr(QStringLiteral("planId"), QStringLiteral("trial"));
    m_newPlanTitle = fresh.textOr(QStringLiteral("planTitle"), QStringLiteral("آزمایشی"));
    m_newPlanDays = fresh.numberOr(QStringLiteral("days"), 3);

    for (const SeedReader& entry : seed.objects(QStringLiteral("accounts"))) {
        const QString phone = entry.text(QStringLiteral("phone"));
        // The phone is checked for its form and against entries read earlier, before add records
        // it.
        if (!isPhoneNumber(phone))
            entry.fail(QStringLiteral("phone"), QStringLiteral("must be ten digits starting with 9"));
        if (m_phones.count(phone))
            entry.fail(QStringLiteral("phone"), QStringLiteral("appears twice"));
        // Seeded accounts take ids in seed order. createdDaysAgo defaults to 30.
        Account& account = add(phone, entry.daysAgo(QStringLiteral("createdDaysAgo"), 30));
        account.status = entry.textOr(QStringLiteral("status"), QStringLiteral("active"));
        if (!kStatuses.contains(account.status))
            entry.fail(QStringLiteral("status"), QStringLiteral("must be active, suspended or deleted"));
        // Without a subscription key the account has none. An empty planId is later written as
        // JSON null by profileJson.
        if (entry.has(QStringLiteral("subscription"))) {
            const SeedReader plan = entry.child(QStringLiteral("subscription"));
            account.subscription = Subscription{plan.textOr(QStringLiteral("planId"), {}),
                                                plan.text(QStringLiteral("planTitle")),
                                                plan.daysAgo(QStringLiteral("startedDaysAgo"), 0),
                                                plan.daysAhead(QStringLiteral("endsInDays"), 30)};
        }
    }
}

Account& AccountStore::add(const QString& phone, const QDateTime& createdAt)
{
    Account account;
    // The counter is post-incremented, so the first account gets a-1 and the next a-2.
    account.id = QStringLiteral("a-%1").arg(m_nextAccount++);
    account.phone = phone;
    account.createdAt = createdAt;
    // If the phone is already present, it is remapped to the new id, and the older account stays
    // in m_accounts under its own id.
    m_phones[phone] = account.id;
    // The returned reference stays valid, because inserting into a std::map does not move existing
    // elements.
    return m_accounts[account.id] = account;
}

const Account* AccountStore::byId(const QString& id) const
{
    const auto it = m_accounts.find(id);
    return it == m_accounts.end() ? nullptr : &it->second;
}

const Account* AccountStore::byPhone(const QString& phone) const
{
    const auto it = m_phones.find(phone);
    // The lookup goes from phone to id, then from id to account.
    return it == m_phones.end() ? nullptr : byId(it->second);
}

// created must point somewhere, because both branches write through it.
const Account& AccountStore::findOrCreate(const QString& phone, bool* created)
{
    if (const Account* existing = byPhone(phone)) {
        *created = false;
        return *existing;
    }
    *created = true;
    const QDateTime now = m_clock();
    Account& account = add(phone, now);
    // A new account gets a plan only when the plan length is positive. For example, 3 days end at
    // now plus 259,200,000 ms, and 0.5 days at now plus 12 h.
    if (m_newPlanDays > 0)
        account.subscription = Subscription{m_newPlanId, m_newPlanTitle, now,
                                            now.addMSecs(static_cast<qint64>(m_newPlanDays * 86400000.0))};
    return account;
}

void AccountStore::setStatus(const QString& accountId, const QString& status)
{
    // An unknown id is ignored. The status text is stored as given.
    if (auto it = m_accounts.find(accountId); it != m_accounts.end())
        it->second.status = status;
}

void AccountStore::setSubscription(const QString& accountId, std::optional<Subscription> subscription)
{
    if (auto it = m_accounts.find(accountId); it != m_accounts.end())
        it->second.subscription = std::move(subscription);
}

const Device& AccountStore::registerDevice(const QString& accountId, const QString& fingerprint,
                                           const QString& name, const std::optional<QString>& os)
{
    // Every device is scanned. The same fingerprint under a different account still creates a new
    // device.
    for (auto& [id, device] : m_devices) {
        if (device.accountId == accountId && device.fingerprint == fingerprint) {
            device.name = name;
            device.os = os;
            return device;
        }
    }
    // With no match, the device gets the next counter id: d-1, d-2 and so on.
    Device device{QStringLiteral("d-%1").arg(m_nextDevice++), accountId, fingerprint, name, os};
    return m_devices[device.id] = device;
}

const Device* AccountStore::device(const QString& id) const
{
    const auto it = m_devices.find(id);
    return it == m_devices.end() ? nullptr : &it->second;
}

QJsonObject AccountStore::profileJson(const Account& account, const PlayStats& stats)
{
    QJsonObject profile;
    profile.insert(QStringLiteral("id"), account.id);
    profile.insert(QStringLiteral("phone"), account.phone);
    profile.insert(QStringLiteral("status"), account.status);
    profile.insert(QStringLiteral("createdAt"), isoText(account.createdAt));
    if (account.subscription) {
        QJsonObject plan;
        // An empty planId is sent as null rather than as an empty string.
        plan.insert(QStringLiteral("planId"), account.subscription->planId.isEmpty()
                                                  ? QJsonValue(QJsonValue::Null) : QJsonValue(account.subscription->planId));
        plan.insert(QStringLiteral("planTitle"), account.subscription->planTitle);
        plan.insert(QStringLiteral("startedAt"), isoText(account.subscription->startedAt));
        plan.insert(QStringLiteral("expiresAt"), isoText(account.subscription->expiresAt));
        profile.insert(QStringLiteral("subscription"), plan);
    } else {
        profile.insert(QStringLiteral("subscription"), QJsonValue::Null);
    }
    profile.insert(QStringLiteral("totalMinutes"), stats.totalMinutes);
    profile.insert(QStringLiteral("totalSessions"), stats.totalSessions);
    // With no average available, the field is sent as null rather than 0.
    profile.insert(QStringLiteral("averagePingImprovement"),
                   stats.averagePingImprovement ? QJsonValue(*stats.averagePingImprovement) : QJsonValue::Null);
    return profile;
}

QJsonObject AccountStore::deviceJson(const Device& device)
{
    QJsonObject out;
    out.insert(QStringLiteral("id"), device.id);
    out.insert(QStringLiteral("name"), device.name);
    out.insert(QStringLiteral("os"), device.os ? QJsonValue(*device.os) : QJsonValue::Null);
    return out;
}

}
