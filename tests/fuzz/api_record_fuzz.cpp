// libFuzzer entry over every reader of backend answers: the area rules that turn a body
// into an object or an error, and each record's reader. Whatever the bytes, reading must
// either fail with one of the documented errors or give a record that survives a write
// and a second read.
#include "api/api_area.h"
#include "api/api_error.h"
#include "api/json_format_exception.h"
#include "api/records/announcement.h"
#include "api/records/console_allocation.h"
#include "api/records/device.h"
#include "api/records/device_info.h"
#include "api/records/game.h"
#include "api/records/header_range.h"
#include "api/records/help_content.h"
#include "api/records/lease_request.h"
#include "api/records/login_result.h"
#include "api/records/new_ticket.h"
#include "api/records/otp_challenge.h"
#include "api/records/ping_target.h"
#include "api/records/play_session.h"
#include "api/records/profile.h"
#include "api/records/release.h"
#include "api/records/server_node.h"
#include "api/records/support_message.h"
#include "api/records/support_ticket.h"
#include "api/records/ticket_list.h"
#include "api/records/ticket_thread.h"
#include "api/records/tunnel_lease.h"
#include "api/response_format_error.h"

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

// Every record the backend sends, read from the same object.
void readEveryRecord(const QJsonObject& object)
{
    checkLease(object);
    readAndRoundTrip<Game>(object);
    readAndRoundTrip<ObfuscationParams>(object);
    readAndRoundTrip<Announcement>(object);
    readAndRoundTrip<ConsoleAllocation>(object);
    readAndRoundTrip<Device>(object);
    readAndRoundTrip<DeviceInfo>(object);
    readAndRoundTrip<FaqItem>(object);
    readAndRoundTrip<HelpContent>(object);
    readAndRoundTrip<LeaseRequest>(object);
    readAndRoundTrip<LoginResult>(object);
    readAndRoundTrip<NewTicket>(object);
    readAndRoundTrip<OtpChallenge>(object);
    readAndRoundTrip<PingTarget>(object);
    readAndRoundTrip<PlaySession>(object);
    readAndRoundTrip<Profile>(object);
    readAndRoundTrip<Release>(object);
    readAndRoundTrip<ServerNode>(object);
    readAndRoundTrip<SocialLinks>(object);
    readAndRoundTrip<Subscription>(object);
    readAndRoundTrip<SupportMessage>(object);
    readAndRoundTrip<SupportTicket>(object);
    readAndRoundTrip<TicketList>(object);
    readAndRoundTrip<TicketThread>(object);
}

// The whole body through each area's rules: an object, none, or one of the area's errors.
void readAsAnswer(const QByteArray& bytes)
{
    if (bytes.isEmpty())
        return;
    static const int statuses[] = {200, 201, 204, 400, 401, 404, 429, 500, 502};
    const int status = statuses[uchar(bytes.at(0)) % (sizeof statuses / sizeof statuses[0])];
    const QByteArray contentType = (uchar(bytes.at(0)) & 0x80) ? QByteArray("application/json; charset=latin1")
                                                               : QByteArray("application/json; charset=utf-8");
    const QByteArray body = bytes.mid(1);
    for (ApiArea area : {ApiArea::account, ApiArea::tunnel, ApiArea::support, ApiArea::sessions, ApiArea::games,
                         ApiArea::content}) {
        try {
            const auto answer = readAnswer(area, status, contentType, body);
            check(status < 400);
            if (answer)
                readEveryRecord(*answer);
        } catch (const ApiError& e) {
            check(!e.message.isEmpty());
        } catch (const JsonFormatException& e) {
            check(!e.message().isEmpty());
        } catch (const ResponseFormatError& e) {
            check(!e.message().isEmpty());
        }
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

    readAsAnswer(bytes);

    const QJsonDocument doc = QJsonDocument::fromJson(bytes);
    if (doc.isObject()) {
        readEveryRecord(doc.object());
    } else if (doc.isArray()) {
        // The games cache shape.
        for (const QJsonValue& element : doc.array()) {
            if (element.isObject())
                readAndRoundTrip<Game>(element.toObject());
        }
    }
    return 0;
}
