// libFuzzer entry over the readers of backend answers that feed the tunnel configuration
// and the games cache: whatever the bytes, reading must either fail with
// JsonFormatException or give a record that survives a write and a second read.
#include "api/json_format_exception.h"
#include "api/records/game.h"
#include "api/records/header_range.h"
#include "api/records/tunnel_lease.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <cstddef>
#include <cstdint>

using namespace velmora;

namespace {

void check(bool condition)
{
    if (!condition)
        __builtin_trap();
}

bool hasControl(const QString& text)
{
    for (const QChar c : text) {
        if (c.category() == QChar::Other_Control)
            return true;
    }
    return false;
}

template <typename R>
void readAndRoundTrip(const QJsonObject& object)
{
    R first;
    try {
        first = R::fromJson(object);
    } catch (const JsonFormatException& e) {
        check(!e.message().isEmpty());
        return;
    }
    const QJsonDocument again = QJsonDocument::fromJson(first.toJson().toJson());
    check(again.isObject());
    check(R::fromJson(again.object()) == first);
}

void checkLease(const QJsonObject& object)
{
    readAndRoundTrip<TunnelLease>(object);
    try {
        const TunnelLease lease = TunnelLease::fromJson(object);
        // Nothing that reaches the configuration file may break a line.
        for (const QString& text : {lease.endpoint, lease.serverPublicKey, lease.address, lease.gateway, lease.dns,
                                    lease.obfuscation.i1})
            check(!hasControl(text));
        for (const QStringList* list : {&lease.allowedIps, &lease.udpAllowedIps, &lease.tcpAllowedIps,
                                        &lease.domains, &lease.excludedIps}) {
            for (const QString& text : *list)
                check(!hasControl(text));
        }
    } catch (const JsonFormatException&) {
    }
}

}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));

    // The raw text as a header range: either a range written back in canonical form, or refused.
    try {
        const HeaderRange range = HeaderRange::parse(QStringLiteral("h1"), QString::fromUtf8(bytes));
        check(HeaderRange::parse(QStringLiteral("h1"), range.text()) == range);
    } catch (const JsonFormatException&) {
    }

    const QJsonDocument doc = QJsonDocument::fromJson(bytes);
    if (doc.isObject()) {
        checkLease(doc.object());
        readAndRoundTrip<Game>(doc.object());
        // The lease's obfuscation object on its own.
        readAndRoundTrip<ObfuscationParams>(doc.object());
    } else if (doc.isArray()) {
        // The games cache shape.
        for (const QJsonValue& element : doc.array()) {
            if (element.isObject())
                readAndRoundTrip<Game>(element.toObject());
        }
    }
    return 0;
}
