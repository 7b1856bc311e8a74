#include "routing/local_name_server.h"

#include "app/log_line.h"
#include "app/task_group.h"
#include "platform/udp_socket.h"
#include "routing/datagram_socket.h"
#include "routing/dns_message.h"
#include "routing/routing_logging.h"
#include "routing/upstream_relay.h"
#include "tunnel/uapi_client.h"

#include <QCoroSignal>
#include <QCoroTimer>
#include <QElapsedTimer>

namespace velmora {

using namespace std::chrono_literals;

// handleQueryUnguarded answers this name before taking a relay place, so a self-test neither
// depends on the upstream nor adds to its failures.
const QString LocalNameServer::kProbeName = QStringLiteral("velmora-selftest.invalid");

// The default prewarmNames list, built once on the first call.
QStringList LocalNameServer::consolePlatformHosts()
{
    // Account, store and download services of the consoles that can share the tunnel.
    static const QStringList hosts = {
        QStringLiteral("auth.np.ac.playstation.net"),
        QStringLiteral("ca.account.sony.com"),
        QStringLiteral("web.np.playstation.com"),
        QStringLiteral("store.playstation.com"),
        QStringLiteral("gs2.ww.prod.dl.playstation.net"),
        QStringLiteral("gst.prod.dl.playstation.net"),
        QStringLiteral("user.auth.xboxlive.com"),
        QStringLiteral("xsts.auth.xboxlive.com"),
        QStringLiteral("title.mgt.xboxlive.com"),
        QStringLiteral("assets1.xboxlive.com"),
        QStringLiteral("displaycatalog.mp.microsoft.com"),
        QStringLiteral("accounts.nintendo.com"),
        QStringLiteral("dauth-lp1.ndas.srv.nintendo.net"),
        QStringLiteral("aauth-lp1.ndas.srv.nintendo.net"),
        QStringLiteral("atum.hac.lp1.d4c.nintendo.net"),
        QStringLiteral("ctest.cdn.nintendo.net"),
    };
    return hosts;
}

namespace {

// "^stun\d*$"
bool isStunLabel(const QString& label)
{
    // Tests a single dot-separated label: 'stun' alone passes because the digit loop runs zero
    // times, as do 'stun3' and 'stun12'; 'stunx' and 'stunning' fail on their fifth character.
    if (!label.startsWith(QLatin1String("stun")))
        return false;
    for (qsizetype i = 4; i < label.size(); ++i) {
        if (label[i] < QLatin1Char('0') || label[i] > QLatin1Char('9'))
            return false;
    }
    return true;
}

// A console's STUN exchange also uses the next address of each answered one.
void addStunNeighbours(QStringList& addresses)
{
    const QStringList answered = addresses;
    for (const QString& address : answered) {
        const QStringList octets = address.split(QLatin1Char('.'));
        // Anything that does not split into four parts, such as an IPv6 address, is left alone.
        if (octets.size() != 4)
            continue;
        const int last = octets[3].toInt();
        // Last octets 254 and 255 get no neighbour, so a neighbour never ends in 255 or beyond.
        if (last > 253)
            continue;
        const QString next = octets[0] + QLatin1Char('.') + octets[1] + QLatin1Char('.') + octets[2]
            + QLatin1Char('.') + QString::number(last + 1);
        // Skips a neighbour that is already present, whether it was answered or added for an
        // earlier address.
        if (!addresses.contains(next))
            addresses.append(next);
    }
}

}

std::unique_ptr<LocalNameServer> LocalNameServer::start(bool alwaysStart, const QStringList& leaseDomains,
                                                        NameServerCallbacks callbacks, AllowAddresses allow,
                                                        const QString& upstreamDns, NameServerOptions options)
{
    // With no lease domains, the server is only wanted when alwaysStart asks for it.
    DomainMatcher matcher(leaseDomains);
    if (matcher.isEmpty() && !alwaysStart)
        return nullptr;

    const QString loopback = QStringLiteral("127.0.0.1");
    auto bound = DatagramSocket::bind(loopback, options.listenPort);
    if (auto* failure = std::get_if<DatagramSocket::BindFailure>(&bound)) {
        logLine(lcRouting(), QStringLiteral("نامسرور محلی روی ") + loopback + QStringLiteral(" بالا نیامد: ")
                                 + failure->text);
        return nullptr;
    }
    auto socket = std::move(std::get<std::unique_ptr<DatagramSocket>>(bound));

    // Only a literal IPv4 address passes, with surrounding whitespace ignored; host names and IPv6
    // literals fail.
    const QHostAddress upstream(upstreamDns.trimmed());
    if (upstream.isNull() || upstream.protocol() != QAbstractSocket::IPv4Protocol) {
        socket.reset();
        logLine(lcRouting(), QStringLiteral("نامسرور محلی راه نیفتاد: ")
                                 + QStringLiteral("«%1» نشانی IPv4 نیست").arg(upstreamDns));
        return nullptr;
    }

    // Plain new is used because the constructor is private, and make_unique could not reach it.
    std::unique_ptr<LocalNameServer> server(
        new LocalNameServer(std::move(matcher), std::move(callbacks), std::move(allow), upstream, std::move(options)));
    // The loopback listener counts as non-console, so giveUp closes it and resume binds it again
    // later.
    server->adopt(std::move(socket), loopback, false);
    // The first burst of queries finds its relay sockets ready.
    DatagramSocket::prepareFresh();
    return server;
}

namespace {

// Through the QPointer, a client destroyed before the call yields an empty list, which callers
// treat as nothing opened.
QCoro::Task<QStringList> allowOn(QPointer<UapiClient> client, QStringList addresses, bool wide)
{
    if (!client)
        co_return QStringList();
    co_return co_await client->allowAddresses(std::move(addresses), wide);
}

}

std::unique_ptr<LocalNameServer> LocalNameServer::start(bool alwaysStart, const QStringList& leaseDomains,
                                                        NameServerCallbacks callbacks, std::unique_ptr<UapiClient> uapi,
                                                        const QString& upstreamDns, NameServerOptions options)
{
    QPointer<UapiClient> client(uapi.get());
    AllowAddresses allow = [client](const QStringList& addresses, bool wide) { return allowOn(client, addresses, wide); };
    auto server = start(alwaysStart, leaseDomains, std::move(callbacks), std::move(allow), upstreamDns, std::move(options));
    // Qt parentage hands the client to the server, which deletes it with itself. When start fails,
    // the unique_ptr still owns the client and deletes it.
    if (server)
        uapi.release()->setParent(server.get());
    return server;
}

// m_health reads m_upstream and m_options. Both are declared before it in the class, so they are
// already set; making this server its parent ties their lifetimes together.
LocalNameServer::LocalNameServer(DomainMatcher matcher, NameServerCallbacks callbacks, AllowAddresses allow,
                                 QHostAddress upstream, NameServerOptions options)
    : m_matcher(std::move(matcher))
    , m_callbacks(std::move(callbacks))
    , m_allow(std::move(allow))
    , m_upstream(upstream)
    , m_options(std::move(options))
    , m_health(new UpstreamHealth(m_upstream, m_options.upstreamPort, m_options.relayLimit,
                                  m_options.upstreamCheckPeriod, m_options.now, this))
{
    if (m_options.prewarmNames.isEmpty())
        m_options.prewarmNames = consolePlatformHosts();
}

LocalNameServer::~LocalNameServer()
{
    // Each socket is disconnected, closed and handed to deleteLater; listeners that are already
    // closed hold a null socket and are skipped.
    for (Listener& listener : m_listeners)
        closeListener(listener);
}

bool LocalNameServer::upstreamGaveUp() const
{
    return m_health->gaveUp();
}

int LocalNameServer::upstreamFailures() const
{
    return m_health->failures();
}

void LocalNameServer::status(const QString& text) const
{
    if (m_callbacks.onStatus)
        m_callbacks.onStatus(text);
}

void LocalNameServer::adopt(std::unique_ptr<DatagramSocket> owned, const QString& address, bool console)
{
    // From here on, Qt parentage owns the socket; m_listeners only watches it through a QPointer.
    DatagramSocket* socket = owned.release();
    socket->setParent(this);
    m_listeners.push_back(Listener{socket, address, console, false});
    connect(socket, &DatagramSocket::readable, this, [this, socket] { readPending(socket); });
    // A socket adopted while every relay place is taken starts paused too, and releaseRelay later
    // resumes it with the rest.
    socket->setReading(m_reading);
}

namespace {
// Too short for a header, or an answer rather than a question: nothing to relay.
bool isQuery(const QByteArray& datagram)
{
    // Byte 2 carries the QR flag in its top bit; a set bit marks a response.
    return datagram.size() >= dns::kHeaderSize && (quint8(datagram[2]) & 0x80) == 0;
}
}

void LocalNameServer::readPending(DatagramSocket* socket)
{
    // One batch per report, never more than the free relay places: the rest waits in the
    // socket, which is reported again, so that answers that came back meanwhile go out
    // between batches instead of after the whole burst.
    constexpr int kQueriesPerReport = 32;
    QString error;
    std::vector<DatagramSocket::Datagram> batch;
    batch.reserve(kQueriesPerReport);
    // Example: with maxRelays 256 and 250 relays in flight, at most 6 datagrams are read; with no
    // free place, nothing is read.
    if (m_relays < m_options.maxRelays)
        socket->receiveMany(batch, std::min(kQueriesPerReport, m_options.maxRelays - m_relays), &error);
    // QCoro tasks run eagerly, so each started query raises m_relays before its first suspension.
    // The pause check after the loop therefore already sees this batch.
    for (DatagramSocket::Datagram& datagram : batch) {
        // A query of the batch may have closed the listener (a give-up): the rest is
        // dropped, as if it had not been read.
        if (!socket->isOpen())
            break;
        if (!isQuery(datagram.data))
            continue;
        // Each query runs on its own; the task frees itself when it ends.
        handleQuery(std::move(datagram.data), std::move(datagram.sender), datagram.port, socket);
    }
    // Every relay place is taken: further queries wait in the sockets until one is free.
    if (m_relays >= m_options.maxRelays)
        setReading(false);
    // The error is only logged; the datagrams that were returned have already been handled.
    if (!error.isEmpty()) {
        const Listener* listener = findListener(socket);
        logLine(lcRouting(), QStringLiteral("سوکتِ ") + (listener ? listener->address : socket->localAddress())
                                 + QStringLiteral(" خطا داد: ") + error);
    }
}

LocalNameServer::Listener* LocalNameServer::findListener(const DatagramSocket* socket)
{
    for (Listener& listener : m_listeners) {
        if (listener.socket == socket)
            return &listener;
    }
    return nullptr;
}

void LocalNameServer::setReading(bool on)
{
    // m_reading is remembered so that sockets adopted later start in the same state.
    m_reading = on;
    for (Listener& listener : m_listeners) {
        if (listener.socket)
            listener.socket->setReading(on);
    }
}

void LocalNameServer::releaseRelay()
{
    --m_relays;
    // Reading resumes as soon as one place is free, e.g. at 255 of 256; the pause itself only
    // begins in readPending.
    if (!m_reading && m_relays < m_options.maxRelays)
        setReading(true);
}

void LocalNameServer::closeListener(Listener& listener)
{
    if (!listener.socket)
        return;
    // Closed now, freed later: this may run inside the socket's own read event.
    listener.socket->disconnect(this);
    listener.socket->close();
    listener.socket->deleteLater();
    // A null socket marks the entry as closed; callers erase such entries or skip them.
    listener.socket = nullptr;
}

QCoro::Task<> LocalNameServer::handleQuery(QByteArray query, QHostAddress sender, quint16 senderPort,
                                           QPointer<DatagramSocket> listener)
{
    // Nobody awaits this task, so nothing may escape it.
    try {
        // Exceptions from parsing, relaying or sending are logged here, instead of being lost with
        // the unawaited task.
        co_await handleQueryUnguarded(std::move(query), std::move(sender), senderPort, std::move(listener));
    } catch (...) {
        logLine(lcRouting(), QStringLiteral("پرسش DNS رها شد: ") + currentExceptionText());
    }
}

QCoro::Task<> LocalNameServer::handleQueryUnguarded(QByteArray query, QHostAddress sender, quint16 senderPort,
                                                    QPointer<DatagramSocket> listener)
{
    if (m_stopped || !listener)
        co_return;
    // The server may be destroyed while this task is suspended, so self is checked after each
    // await before any member is touched.
    QPointer<LocalNameServer> self(this);
    // receiving points into m_listeners and is used only before the first suspension, since the
    // vector may change while the task waits.
    Listener* receiving = findListener(listener);
    const bool console = receiving && receiving->console;
    const std::optional<QString> name = dns::readQuestionName(query);

    if (name && *name == kProbeName) {
        listener->sendSoon(dns::nameErrorAnswer(query), sender, senderPort);
        co_return;
    }
    if (console && !receiving->announced) {
        receiving->announced = true;
        status(QStringLiteral("کنسول (") + sender.toString() + QStringLiteral(") از نامسرورِ برنامه میپرسد"));
    }

    // Counted before the await; releaseRelay balances it after the relay returns, as long as the
    // server still exists.
    ++m_relays;
    const RelayOutcome relayed = co_await relayQuery(query, m_upstream, m_options.upstreamPort, m_options.relayLimit);
    if (!self)
        co_return;
    releaseRelay();
    if (m_stopped)
        co_return;
    const std::optional<QByteArray>& answer = relayed.answer;
    if (!answer) {
        // Only a readable query that reached the upstream tells anything about it.
        if (name && relayed.sent)
            countFailure();
        co_return;
    }
    m_health->noteAnswer();

    // Console listeners open the addresses of every name; other listeners open them only for names
    // the lease's matcher accepts.
    if (name && (console || m_matcher.matches(*name))) {
        QStringList addresses = dns::readAnswerAddresses(*answer);
        if (addresses.size() > m_options.maxAddressesPerAnswer) {
            logLine(lcRouting(), *name + QStringLiteral(": ") + QString::number(addresses.size())
                                     + QStringLiteral(" نشانی در پاسخ؛ فقط ") + QString::number(m_options.maxAddressesPerAnswer)
                                     + QStringLiteral(" تای اول باز شد"));
            // Example: an answer with 40 addresses and maxAddressesPerAnswer 32 keeps the first
            // 32, in answer order.
            addresses.resize(m_options.maxAddressesPerAnswer);
        }
        if (console) {
            const QStringList labels = name->split(QLatin1Char('.'));
            if (std::any_of(labels.begin(), labels.end(), isStunLabel))
                addStunNeighbours(addresses);
        }
        // The answer waits for the tunnel change, so the asker's first connection already goes
        // through the tunnel. Console answers are opened wide.
        if (!addresses.isEmpty() && m_allow) {
            try {
                const QStringList added = co_await m_allow(addresses, console);
                // The whole answered list, not only the added prefixes, is remembered and passed
                // to onConsoleAddresses. An answer that added nothing new changes neither.
                if (self && !added.isEmpty())
                    rememberOpened(addresses);
                if (self && !added.isEmpty()) {
                    logLine(lcRouting(), *name + QStringLiteral(" → مسیر باز شد برای ") + added.join(QStringLiteral("، ")));
                    if (console && m_callbacks.onConsoleAddresses)
                        m_callbacks.onConsoleAddresses(addresses);
                }
            } catch (...) {
                // A failed opening is only logged; the answer below is still sent.
                logLine(lcRouting(), QStringLiteral("باز کردن مسیر ") + *name + QStringLiteral(" نشد: ")
                                         + currentExceptionText());
            }
        }
    }
    // All three are checked again because the allow call may have suspended.
    if (!self || m_stopped || !listener)
        co_return;
    listener->sendSoon(*answer, sender, senderPort);
}

void LocalNameServer::countFailure()
{
    // When noteFailure returns true, onGiveUp is called; this method closes no listener itself.
    if (m_health->noteFailure() && m_callbacks.onGiveUp)
        m_callbacks.onGiveUp();
}

QCoro::Task<> LocalNameServer::watchUpstream()
{
    QPointer<LocalNameServer> self(this);
    try {
        while (co_await m_health->waitUntilAnswering()) {
            // Watching ends if the server is gone, has stopped, or is no longer given up, for
            // example because something else already resumed it.
            if (!self || m_stopped || !m_givenUp)
                co_return;
            if (resume()) {
                // onResume runs only after the loopback listener is back.
                if (m_callbacks.onResume)
                    m_callbacks.onResume();
                co_return;
            }
            // 127.0.0.1 could not be had again: the next answer gets another try.
        }
    } catch (...) {
        logLine(lcRouting(), QStringLiteral("پاییدنِ نامسرور بالادست رها شد: ") + currentExceptionText());
    }
}

bool LocalNameServer::resume()
{
    const QString loopback = QStringLiteral("127.0.0.1");
    auto bound = DatagramSocket::bind(loopback, m_options.listenPort);
    if (auto* failure = std::get_if<DatagramSocket::BindFailure>(&bound)) {
        logLine(lcRouting(), QStringLiteral("نامسرور محلی روی ") + loopback + QStringLiteral(" بالا نیامد: ")
                                 + failure->text);
        return false;
    }
    // The given-up state is cleared and the health tally reset only after the bind has succeeded.
    m_givenUp = false;
    m_health->reset();
    adopt(std::move(std::get<std::unique_ptr<DatagramSocket>>(bound)), loopback, false);
    logLine(lcRouting(), QStringLiteral("نامسرور بالادست دوباره جواب داد؛ نامسرور محلی برگشت."));
    return true;
}

QCoro::Task<bool> LocalNameServer::addListener(QString address, std::chrono::milliseconds retryWindow, bool console)
{
    // After a give-up, only console listeners are still accepted.
    if (m_stopped || (m_givenUp && !console))
        co_return false;
    // A live listener on the same address makes the call succeed without binding twice.
    for (const Listener& listener : m_listeners) {
        if (listener.socket && listener.address == address)
            co_return true;
    }

    QPointer<LocalNameServer> self(this);
    QElapsedTimer stopwatch;
    stopwatch.start();
    auto bound = DatagramSocket::bind(address, m_options.listenPort);
    // Only 'address not available' is retried, for an interface still being set up. With the 6 s
    // default, that is about 24 tries 250 ms apart; a window of 0 gives a single try.
    while (auto* failure = std::get_if<DatagramSocket::BindFailure>(&bound)) {
        const bool notYetConfigured = failure->code && platform::isAddressNotAvailable(*failure->code);
        if (!notYetConfigured || m_stopped || stopwatch.elapsed() >= retryWindow.count())
            break;
        co_await QCoro::sleepFor(250ms);
        // The server may have been destroyed during the sleep.
        if (!self)
            co_return false;
        bound = DatagramSocket::bind(address, m_options.listenPort);
    }
    if (auto* failure = std::get_if<DatagramSocket::BindFailure>(&bound)) {
        logLine(lcRouting(), QStringLiteral("نامسرور محلی روی ") + address + QStringLiteral(" بالا نیامد: ") + failure->text);
        QString text = QStringLiteral("گوش دادن روی ") + address + QStringLiteral(" نشد");
        if (failure->code) {
            text += QStringLiteral(" (خطای ویندوز ") + QString::number(*failure->code) + QStringLiteral(")");
            // The status text tells a port taken by another program apart from an address that is
            // on no connected interface.
            if (platform::isAddressInUse(*failure->code))
                text += QStringLiteral(" — کسِ دیگری پورت ۵۳ را گرفته");
            else if (platform::isAddressNotAvailable(*failure->code))
                text += QStringLiteral(" — این نشانی روی هیچ رابطِ وصلی نیست");
        }
        status(text);
        co_return false;
    }
    auto socket = std::move(std::get<std::unique_ptr<DatagramSocket>>(bound));
    // A server that stopped, or gave up on this computer, while we waited takes no new listener.
    if (m_stopped || (m_givenUp && !console))
        co_return false;
    adopt(std::move(socket), address, console);
    co_return true;
}

QStringList LocalNameServer::listenerAddresses() const
{
    QStringList addresses;
    for (const Listener& listener : m_listeners) {
        // Reports the socket's actual local address, whereas consoleAddresses reports the address
        // that was asked for.
        if (listener.socket)
            addresses.append(listener.socket->localAddress());
    }
    return addresses;
}

QStringList LocalNameServer::consoleAddresses() const
{
    QStringList addresses;
    for (const Listener& listener : m_listeners) {
        if (listener.socket && listener.console)
            addresses.append(listener.address);
    }
    return addresses;
}

void LocalNameServer::dropConsoleListeners()
{
    for (Listener& listener : m_listeners) {
        if (listener.console)
            closeListener(listener);
    }
    // Closed entries are erased so that later lookups and address lists no longer see them.
    std::erase_if(m_listeners, [](const Listener& listener) { return !listener.socket; });
}

void LocalNameServer::giveUp()
{
    if (m_stopped || m_givenUp)
        return;
    // Console listeners stay open, so consoles keep their resolver while this computer falls back.
    for (Listener& listener : m_listeners) {
        if (!listener.console)
            closeListener(listener);
    }
    std::erase_if(m_listeners, [](const Listener& listener) { return !listener.socket; });
    // Set before watchUpstream starts, because its loop stops once m_givenUp is false.
    m_givenUp = true;
    // Live routing comes back as soon as the upstream answers again.
    watchUpstream();
}

void LocalNameServer::stop()
{
    if (m_stopped)
        return;
    // Set first, so that tasks resuming later see it and drop their work.
    m_stopped = true;
    m_health->stop();
    for (Listener& listener : m_listeners)
        closeListener(listener);
    m_listeners.clear();
}

QCoro::Task<int> LocalNameServer::prewarmConsoleNames()
{
    QPointer<LocalNameServer> self(this);
    int opened = 0;
    const QStringList names = m_options.prewarmNames;
    for (const QString& name : names) {
        if (!self || m_stopped)
            co_return opened;
        // Names are asked one after another, each with a fresh random transaction id and a wait of
        // up to relayLimit.
        const auto answer = co_await relayToUpstream(dns::buildQuery(randomTransactionId(), name), m_upstream,
                                                     m_options.upstreamPort, m_options.relayLimit);
        if (!self || m_stopped)
            co_return opened;
        // A name with no answer is skipped; unlike a live query, it does not count against the
        // upstream.
        if (!answer)
            continue;
        const QStringList addresses = dns::readAnswerAddresses(*answer);
        if (addresses.isEmpty() || !m_allow)
            continue;
        try {
            // Opened wide, as for a console's answers. Only added prefixes are counted, so names
            // that are already open add nothing.
            const QStringList added = co_await m_allow(addresses, true);
            opened += int(added.size());
        } catch (...) {
            logLine(lcRouting(), QStringLiteral("پیشگرم کردنِ ") + name + QStringLiteral(" نشد: ") + currentExceptionText());
        }
    }
    co_return opened;
}

void LocalNameServer::rememberOpened(const QStringList& addresses)
{
    constexpr qsizetype kMostRemembered = 4096; // a bound, not a limit anyone meets
    for (const QString& address : addresses) {
        // Duplicates are skipped with a linear search. Once 4096 addresses are held, new ones are
        // no longer recorded.
        if (m_opened.size() < kMostRemembered && !m_opened.contains(address))
            m_opened.append(address);
    }
}

QCoro::Task<int> LocalNameServer::reopenAddresses(QStringList addresses, bool wide)
{
    // Returns 0 without calling allow for an empty list, a stopped server or a missing allow
    // function; otherwise it returns the number of prefixes added.
    if (addresses.isEmpty() || m_stopped || !m_allow)
        co_return 0;
    try {
        const QStringList added = co_await m_allow(addresses, wide);
        co_return int(added.size());
    } catch (...) {
        logLine(lcRouting(), QStringLiteral("باز کردنِ دوبارهی مسیرها نشد: ") + currentExceptionText());
        co_return 0;
    }
}

QCoro::Task<bool> LocalNameServer::selfTest(QString address, std::chrono::milliseconds limit, quint16 port)
{
    // Port 0 lets the system pick a free port on any local address.
    auto bound = DatagramSocket::bind(QStringLiteral("0.0.0.0"), 0);
    if (auto* failure = std::get_if<DatagramSocket::BindFailure>(&bound)) {
        logLine(lcRouting(), QStringLiteral("سوکتِ آزمون باز نشد: ") + failure->text);
        co_return false;
    }
    const auto socket = std::move(std::get<std::unique_ptr<DatagramSocket>>(bound));
    QString error;
    const QHostAddress target(address);
    if (target.isNull() || target.protocol() != QAbstractSocket::IPv4Protocol) {
        logLine(lcRouting(), QStringLiteral("آزمونِ ") + address + QStringLiteral(" نشد: ")
                                 + QStringLiteral("«%1» نشانی IPv4 نیست").arg(address));
        co_return false;
    }
    const QDeadlineTimer deadline(limit);
    // The reply is recognised by this random transaction id.
    const quint16 id = randomTransactionId();
    const QByteArray query = dns::buildQuery(id, kProbeName);
    // At most two sends: a lost first datagram gets one retry within the same limit.
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (!socket->send(query, target, port, &error)) {
            logLine(lcRouting(), QStringLiteral("آزمونِ ") + address + QStringLiteral(" نشد: ") + error);
            co_return false;
        }
        // The second send waits for whatever is left of the limit.
        const QDeadlineTimer wait = attempt == 0 ? std::min(QDeadlineTimer(400ms), deadline) : deadline;
        // Example: with the 1500 ms default, the first wait is 400 ms and the second gets the
        // remaining ~1100 ms. A limit under 400 ms ends the first wait at the deadline, and no
        // second send follows.
        if (co_await awaitDatagramWithId(socket.get(), id, wait))
            co_return true;
        if (deadline.hasExpired())
            break;
    }
    co_return false;
}

}
