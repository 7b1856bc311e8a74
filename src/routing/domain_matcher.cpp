/*
 * Builds a matcher from lease entries by splitting them into a set of exact names and a list of
 * "*." suffixes, all normalised the same way as queried names. matches normalises the query, tries
 * the exact set first, then each suffix in turn.
 */
#include "routing/domain_matcher.h"

namespace velmora {

namespace {
const QString kWildcard = QStringLiteral("*.");
}

DomainMatcher::DomainMatcher(const QStringList& leaseDomains)
{
    for (const QString& entry : leaseDomains) {
        const QString normalised = normalise(entry);
        if (normalised.startsWith(kWildcard)) {
            const QString suffix = normalised.mid(kWildcard.size());
            // A pattern listed twice is stored once: "*.example.com" keeps "example.com".
            if (!m_suffixes.contains(suffix))
                m_suffixes.append(suffix);
        } else {
            m_exact.insert(normalised);
        }
    }
}

QString DomainMatcher::normalise(const QString& name)
{
    QString text = name.trimmed().toLower();
    while (text.endsWith(QLatin1Char('.')))
        text.chop(1);
    return text;
}

bool DomainMatcher::matches(const QString& name) const
{
    const QString normalised = normalise(name);
    if (normalised.isEmpty())
        return false;
    if (m_exact.contains(normalised))
        return true;
    for (const QString& suffix : m_suffixes) {
        if (normalised == suffix)
            return true;
        // The dot check stops "badexample.com" from matching the suffix "example.com". For
        // "a.example.com", the character just before the 11-character suffix is ".".
        if (normalised.size() > suffix.size() && normalised.endsWith(suffix)
            && normalised[normalised.size() - suffix.size() - 1] == QLatin1Char('.'))
            return true;
    }
    return false;
}

}
