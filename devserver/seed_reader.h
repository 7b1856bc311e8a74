#pragma once
#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <stdexcept>

namespace velmora::devserver {

// A seed file that cannot be used; the message says where.
class SeedError : public std::runtime_error {
public:
    explicit SeedError(const QString& message) : std::runtime_error(message.toStdString()) {}
};

// Typed access to one object of the seed file. Every failure names the object's place in
// the file (`context`, for example "games[3]") and the key.
class SeedReader {
public:
    SeedReader(QJsonObject object, QString context, QDateTime now)
        : m_object(std::move(object)), m_context(std::move(context)), m_now(std::move(now)) {}

    static QJsonObject loadFile(const QString& path);

    const QJsonObject& object() const { return m_object; }
    const QString& context() const { return m_context; }
    bool has(const QString& key) const;

    QString text(const QString& key) const;
    QString textOr(const QString& key, const QString& fallback) const;
    int integerOr(const QString& key, int fallback) const;
    double numberOr(const QString& key, double fallback) const;
    bool flagOr(const QString& key, bool fallback) const;
    QStringList textList(const QString& key) const;
    // An array of objects; each comes with its own context ("key[i]").
    QList<SeedReader> objects(const QString& key) const;
    SeedReader child(const QString& key) const;
    // Dates are written relative to the server's start so a seed never goes stale:
    // `key` holds a number of days (fractions allowed) before (`daysAgo`) or after now.
    QDateTime daysAgo(const QString& key, double fallback) const;
    QDateTime daysAhead(const QString& key, double fallback) const;

    [[noreturn]] void fail(const QString& key, const QString& problem) const;

private:
    QJsonObject m_object;
    QString m_context;
    QDateTime m_now;
};

}
