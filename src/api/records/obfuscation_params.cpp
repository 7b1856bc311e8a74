#include "api/records/obfuscation_params.h"

#include "api/json_readers.h"
#include "api/records/lease_text_check.h"

namespace velmora {

ObfuscationParams ObfuscationParams::fromJson(const QJsonObject& json)
{
    ObfuscationParams p;
    p.jc = json::requiredInt(json, QStringLiteral("jc"));
    p.jmin = json::requiredInt(json, QStringLiteral("jmin"));
    p.jmax = json::requiredInt(json, QStringLiteral("jmax"));
    p.s1 = json::requiredInt(json, QStringLiteral("s1"));
    p.s2 = json::requiredInt(json, QStringLiteral("s2"));
    p.s3 = json::requiredInt(json, QStringLiteral("s3"));
    p.s4 = json::requiredInt(json, QStringLiteral("s4"));
    // The key name is passed to HeaderRange::parse together with the text, just as
    // checkedLeaseText gets its key below.
    p.h1 = HeaderRange::parse(QStringLiteral("h1"), json::requiredText(json, QStringLiteral("h1")));
    p.h2 = HeaderRange::parse(QStringLiteral("h2"), json::requiredText(json, QStringLiteral("h2")));
    p.h3 = HeaderRange::parse(QStringLiteral("h3"), json::requiredText(json, QStringLiteral("h3")));
    p.h4 = HeaderRange::parse(QStringLiteral("h4"), json::requiredText(json, QStringLiteral("h4")));
    p.i1 = checkedLeaseText(QStringLiteral("i1"), json::requiredText(json, QStringLiteral("i1")));
    return p;
}

OrderedJson ObfuscationParams::toJson() const
{
    OrderedJson out = OrderedJson::object();
    out.insert(QStringLiteral("jc"), jc);
    out.insert(QStringLiteral("jmin"), jmin);
    out.insert(QStringLiteral("jmax"), jmax);
    out.insert(QStringLiteral("s1"), s1);
    out.insert(QStringLiteral("s2"), s2);
    out.insert(QStringLiteral("s3"), s3);
    out.insert(QStringLiteral("s4"), s4);
    out.insert(QStringLiteral("h1"), h1.text());
    out.insert(QStringLiteral("h2"), h2.text());
    out.insert(QStringLiteral("h3"), h3.text());
    out.insert(QStringLiteral("h4"), h4.text());
    // i1 is written as stored; the check happens only when it is read.
    out.insert(QStringLiteral("i1"), i1);
    return out;
}

}
