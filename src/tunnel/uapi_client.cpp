/*
 * Talks to the running engine over its control channel to widen the peer's allowed addresses while
 * connected. exchange queues each request behind the previous one through a future tail, so
 * requests never overlap. primeOnce shares one prime among concurrent callers; prime reads the
 * peer list and records the lease peer's entries and /24 prefixes. allowAddresses primes on first
 * use, then sends only new /32 or /24 entries and, on success, records them and adds routes.
 * Glitches are tolerated up to a count; any other failure turns live routing off.
 */
#include "tunnel/uapi_client.h"

#include "routing/tunnel_address_filter.h"

#include "app/log_line.h"
#include "app/task_group.h"
#include "platform/control_channel.h"
#include "tunnel/tunnel_logging.h"

#include <QCoroFuture>
#include <QPointer>
#include <QPromise>
#include <algorithm>
#include <stdexcept>
#include <vector>

namespace velmora {

namespace {

// Keys for notices reported once: reset clears prime and allow again, while route and wide stay
// reported for the object's life.
const QString kPrimeKey = QStringLiteral("prime");
const QString kAllowKey = QStringLiteral("allow");
const QString kRouteKey = QStringLiteral("route");
const QString kWideKey = QStringLiteral("wide");
// Shared by prime and allowAddresses and cleared by a success. Glitch counts 1 and 2 report and
// retry; the third falls through as a failure.
constexpr int kGlitchesBeforeDead = 3;

// "a.b.c" of "a.b.c.d" (or of any dotted text).
QString firstThreeOctets(const QString& text)
{
    return text.section(QLatin1Char('.'), 0, 2);
}

std::optional<QString> hostOfEndpoint(const QString& endpoint)
{
    const qsizetype colon = endpoint.indexOf(QLatin1Char(':'));
    const QString host = colon > 0 ? endpoint.left(colon) : endpoint;
    if (!host.contains(QLatin1Char('.')))
        return std::nullopt;
    return host;
}

// The server key as 64 lower-case hexadecimal digits; throws with the reason.
QString keyAsHex(const QString& base64)
{
    // Aborts on any invalid character instead of skipping it, so a damaged key is reported rather
    // than shortened.
    const auto decoded = QByteArray::fromBase64Encoding(base64.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        throw std::runtime_error(QStringLiteral("متن base64 درست نیست").toStdString());
    if (decoded.decoded.size() != 32)
        throw std::runtime_error((QStringLiteral("کلید باید ۳۲ بایت باشد، نه ") + QString::number(decoded.decoded.size())).toStdString());
    // toHex gives lower-case digits, 64 of them for 32 bytes.
    return QString::fromLatin1(decoded.decoded.toHex());
}

struct PeerSearch
{
    bool found = false;
    QStringList allowed;
};

// The peer whose "public_key" line carries the key, and its "allowed_ip" values.
PeerSearch findPeer(const QString& reply, const QString& keyHex)
{
    PeerSearch search;
    bool inPeer = false;
    for (const QString& line : reply.split(QLatin1Char('\n'))) {
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        // A line with no '=' or one that starts with '=' is skipped.
        if (equals <= 0)
            continue;
        const QString key = line.left(equals);
        const QString value = line.mid(equals + 1).trimmed();
        if (key == QLatin1String("public_key")) {
            // Each public_key line starts a new peer, so allowed_ip lines count only until the
            // next key. The match ignores case.
            inPeer = value.compare(keyHex, Qt::CaseInsensitive) == 0;
            search.found = search.found || inPeer;
        } else if (key == QLatin1String("allowed_ip") && inPeer) {
            search.allowed << value;
        }
    }
    return search;
}

}

// The endpoint is reduced to its host once. The tail starts as a ready future, so the first
// exchange does not wait.
UapiClient::UapiClient(QString serverPublicKey, QString endpoint, ProblemSink onProblem, RouteAdder addRoute,
                       Options options, QObject* parent)
    : QObject(parent)
    , m_tunnelName(options.tunnelName)
    , m_channelPath(options.channelPath.isEmpty() ? platform::controlChannelPath(options.tunnelName) : options.channelPath)
    , m_exchangeLimit(options.exchangeLimit)
    , m_maxWidePrefixes(options.maxWidePrefixes)
    , m_serverPublicKey(std::move(serverPublicKey))
    , m_endpointHost(hostOfEndpoint(endpoint))
    , m_onProblem(std::move(onProblem))
    , m_addRoute(std::move(addRoute))
    , m_exchangeTail(QtFuture::makeReadyFuture())
{
}

UapiClient::UapiClient(QString serverPublicKey, QString endpoint, ProblemSink onProblem, RouteAdder addRoute, QObject* parent)
    : UapiClient(std::move(serverPublicKey), std::move(endpoint), std::move(onProblem), std::move(addRoute), Options{}, parent)
{
}

QCoro::Task<UapiReply> UapiClient::exchange(QString request)
{
    // Each exchange waits for the one before it, whatever that one's outcome.
    const QFuture<void> previous = m_exchangeTail;
    // Held by shared_ptr in this frame; the next exchange's previous is this promise's future.
    auto turn = std::make_shared<QPromise<void>>();
    turn->start();
    // Set before the first suspension, so a second call made right after still queues behind this
    // one.
    m_exchangeTail = turn->future();
    const QString path = m_channelPath;
    const auto limit = m_exchangeLimit;

    co_await previous;
    // Starts as dead with no reply, which is what an exception from the channel leaves.
    UapiReply result{std::nullopt, UapiStatus::dead};
    try {
        QCoro::Task<UapiReply> running = platform::exchangeOnControlChannel(path, request.toUtf8(), limit);
        result = co_await std::move(running);
    } catch (...) {
        logLine(lcTunnel(), QStringLiteral("UAPI اجرا نشد: ") + currentExceptionText());
    }
    // Finished whatever the channel call's outcome, which lets the next exchange run.
    turn->finish();
    co_return result;
}

QCoro::Task<bool> UapiClient::prime()
{
    // If the client was destroyed during the exchange, nothing after the await touches members.
    QPointer self(this);
    const UapiReply got = co_await exchange(QStringLiteral("get=1\n\n"));
    if (!self)
        co_return true;

    // A glitch below the limit returns false, so the caller leaves m_primed unset and primes again
    // on the next allowAddresses.
    if (got.status == UapiStatus::glitch && ++m_glitchCount < kGlitchesBeforeDead) {
        reportProblem(QStringLiteral("وضعیت تونل خوانده نشد؛ پاسخ بعدی دوباره تلاش میکند."), {}, kPrimeKey);
        co_return false;
    }
    // No reply, a non-ok status or no errno=0 turns live routing off but counts as primed, so
    // later calls return early without a new prime.
    if (got.status != UapiStatus::ok || !got.reply || !got.reply->contains(QLatin1String("errno=0"))) {
        m_liveRouting = false;
        reportProblem(QStringLiteral("UAPI در دسترس نیست؛ مسیر زندهی دامنهها خاموش ماند."));
        co_return true;
    }

    QString keyHex;
    try {
        keyHex = keyAsHex(m_serverPublicKey);
    } catch (const std::exception& error) {
        m_liveRouting = false;
        reportProblem(QStringLiteral("کلید نود خوانده نشد: ") + QString::fromStdString(error.what()));
        co_return true;
    }

    const PeerSearch peer = findPeer(*got.reply, keyHex);
    if (!peer.found) {
        m_liveRouting = false;
        reportProblem(QStringLiteral("peer با کلید این اجاره روی تونل پیدا نشد."));
        co_return true;
    }

    // Records the key that set requests carry, and clears the glitch streak and the prime and
    // allow notices.
    m_peerKeyHex = keyHex;
    m_liveRouting = true;
    reset();
    m_everythingRouted = peer.allowed.contains(QLatin1String("0.0.0.0/0"));
    for (const QString& entry : peer.allowed) {
        m_allowedEntries.insert(entry);
        if (entry.endsWith(QLatin1String(".0/24")))
            m_widePrefixes.insert(firstThreeOctets(entry));
    }
    if (m_everythingRouted)
        logLine(lcTunnel(), QStringLiteral("مسیر همهچیز باز است؛ تزریق دامنه لازم نیست."));
    co_return true;
}

QCoro::Task<bool> UapiClient::primeOnce()
{
    // Concurrent callers share the prime in progress.
    if (m_pendingPrime) {
        // Copied out first, since the member may be reset while this waits.
        const QFuture<bool> pending = *m_pendingPrime;
        co_return co_await pending;
    }
    QPointer self(this);
    QPromise<bool> promise;
    promise.start();
    // Stored before prime is awaited, so a caller that arrives meanwhile joins it instead of
    // starting another.
    m_pendingPrime = promise.future();
    bool answer = false;
    try {
        answer = co_await prime();
    } catch (...) {
        // The sharing callers get the exception through the future, and this caller gets it by
        // rethrow.
        promise.setException(std::current_exception());
        promise.finish();
        if (self)
            m_pendingPrime.reset();
        throw;
    }
    promise.addResult(answer);
    promise.finish();
    // Reset only while the object exists; the next primeOnce starts a fresh prime.
    if (self)
        m_pendingPrime.reset();
    co_return answer;
}

QCoro::Task<QStringList> UapiClient::allowAddresses(QStringList addresses, bool wide)
{
    QPointer self(this);
    if (!m_primed) {
        const bool primed = co_await primeOnce();
        if (!self)
            co_return QStringList();
        // Takes prime's answer, so a glitch leaves it false and the next call primes again.
        m_primed = primed;
    }
    if (m_everythingRouted || !m_liveRouting)
        co_return QStringList();

    const std::optional<QString> endpointPrefix = m_endpointHost ? std::optional(firstThreeOctets(*m_endpointHost)) : std::nullopt;
    QStringList entries;
    QSet<QString> newPrefixes;
    for (const QString& address : addresses) {
        if (!isTunnelableAddress(address, m_endpointHost))
            continue;
        const QString prefix = firstThreeOctets(address);
        // Already covered by an exact /32 or a recorded /24, so there is nothing to send.
        if (m_allowedEntries.contains(address + QStringLiteral("/32")) || m_widePrefixes.contains(prefix))
            continue;
        QString entry = address + QStringLiteral("/32");
        if (wide && prefix != endpointPrefix) {
            // Past the connection's bound of /24s, each address is opened alone.
            const bool room = newPrefixes.contains(prefix) || m_liveWidePrefixes + int(newPrefixes.size()) < m_maxWidePrefixes;
            if (room) {
                entry = prefix + QStringLiteral(".0/24");
                newPrefixes.insert(prefix);
            } else if (!m_reportedKeys.contains(kWideKey)) {
                reportProblem(QStringLiteral("سقفِ بازه‌های /24 این اتصال پر است؛ نشانی‌های تازه تک‌تک باز می‌شوند."), {},
                              kWideKey);
            }
        }
        // Several addresses of one new /24 collapse into a single entry.
        if (!entries.contains(entry))
            entries << entry;
    }
    if (entries.isEmpty())
        co_return QStringList();

    // The set request: the peer's key, one allowed_ip line per entry, and an empty line to end it.
    QString request = QStringLiteral("set=1\npublic_key=") + m_peerKeyHex.value_or(QString()) + QLatin1Char('\n');
    for (const QString& entry : entries)
        request += QStringLiteral("allowed_ip=") + entry + QLatin1Char('\n');
    request += QLatin1Char('\n');

    const UapiReply got = co_await exchange(request);
    if (!self)
        co_return QStringList();

    // Success is judged by errno=0 in the reply, not by the status.
    if (got.reply && got.reply->contains(QLatin1String("errno=0"))) {
        m_liveRouting = true;
        reset();
        for (const QString& entry : entries)
            m_allowedEntries.insert(entry);
        m_widePrefixes.unite(newPrefixes);
        // Counted only after the engine accepted them, so a failed set uses no /24 slot.
        m_liveWidePrefixes += int(newPrefixes.size());
        // All routes at once, then wait for every one.
        std::vector<QCoro::Task<TunnelRouteOutcome>> routes;
        // Routes start together and are awaited in order; a failed route is reported, yet every
        // entry is still returned as allowed.
        for (const QString& entry : entries)
            routes.push_back(m_addRoute(entry));
        for (qsizetype i = 0; i < entries.size(); ++i) {
            const TunnelRouteOutcome outcome = co_await std::move(routes[size_t(i)]);
            // self is checked after each await; the remaining routes are awaited even when the
            // client is gone.
            if (self && !outcome.added)
                reportProblem(QStringLiteral("مسیر تازه روی آداپتور تونل ننشست."), outcome.failureDetail(entries.at(i)), kRouteKey);
        }
        co_return entries;
    }

    if (got.status == UapiStatus::glitch && ++m_glitchCount < kGlitchesBeforeDead) {
        reportProblem(QStringLiteral("AllowedIPs این بار بهروز نشد؛ ") + QString::number(entries.size())
                          + QStringLiteral(" مسیر برای پاسخ بعدی میماند."),
                      {}, kAllowKey);
        co_return QStringList();
    }
    // Live routing stays off from here, so later calls return empty at the live-routing check.
    m_liveRouting = false;
    if (got.reply)
        reportProblem(QStringLiteral("موتور AllowedIPs را نپذیرفت: ") + got.reply->trimmed());
    else
        reportProblem(QStringLiteral("سوکت UAPI جواب نداد؛ مسیر زندهی دامنهها خاموش شد."));
    co_return QStringList();
}

void UapiClient::reportProblem(const QString& message, const QString& debugText, const QString& onceKey)
{
    // debugText, when given, replaces the message in the log only; the sink gets the plain
    // message.
    logLine(lcTunnel(), debugText.isEmpty() ? message : debugText);
    if (!onceKey.isEmpty()) {
        // An already reported key stops the sink, but not the log line above.
        if (m_reportedKeys.contains(onceKey))
            return;
        m_reportedKeys.insert(onceKey);
    }
    if (m_onProblem)
        m_onProblem(message);
}

void UapiClient::reset()
{
    // Clears what a success undoes: the glitch streak and the prime and allow notices, leaving
    // route and wide reported.
    m_glitchCount = 0;
    m_reportedKeys.remove(kPrimeKey);
    m_reportedKeys.remove(kAllowKey);
}

bool UapiClient::isAllowableAddress(const QString& text)
{
    // The same filter, called with the text alone.
    return isTunnelableAddress(text);
}

}
