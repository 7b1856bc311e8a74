#pragma once
#include <QSet>
#include <QString>
#include <QStringList>

namespace velmora {

// Decides whether a queried name is one of the game's: exact names, and "*.suffix"
// patterns that match the suffix itself and every name below it.
class DomainMatcher
{
public:
    DomainMatcher() = default;
    explicit DomainMatcher(const QStringList& leaseDomains);

    bool matches(const QString& name) const;
    bool isEmpty() const { return m_exact.isEmpty() && m_suffixes.isEmpty(); }
    qsizetype patternCount() const { return m_suffixes.size(); }

    // Trimmed, lower-cased, trailing dots removed.
    static QString normalise(const QString& name);

private:
    QSet<QString> m_exact;
    QStringList m_suffixes;
};

}
