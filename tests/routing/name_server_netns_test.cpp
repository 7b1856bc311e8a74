// Listeners on addresses that appear only later (the tunnel's, a console gateway's).
// Runs in a network namespace of its own so it can add and remove addresses freely.
#include "name_server_harness.h"
#include "routing/dns_message.h"
#include "support/dns_test_messages.h"

#include <QCoreApplication>
#include <QProcess>
#include <QTest>
#include <QTimer>
#include <arpa/inet.h>
#include <cerrno>
#include <fcntl.h>
#include <grp.h>
#include <netinet/in.h>
#include <sched.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

using namespace velmora;
using namespace velmora::test;
using namespace std::chrono_literals;

namespace {

bool g_isolated = false;

bool ip(const QStringList& arguments)
{
    return QProcess::execute(QStringLiteral("ip"), arguments) == 0;
}

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// What another local user can do: find every UDP port from /proc/net/udp and send it the
// answer under every transaction ID. Runs in a forked child as "nobody", with system calls
// only (the parent has threads).
[[noreturn]] void forgeAnswers(char* bytes, size_t length, quint16 skipA, quint16 skipB)
{
    ::setgroups(0, nullptr);
    if (::setgid(65534) != 0 || ::setuid(65534) != 0)
        ::_exit(2);
    static char table[65536];
    const int fd = ::open("/proc/net/udp", O_RDONLY | O_CLOEXEC);
    ssize_t size = 0;
    if (fd >= 0) {
        ssize_t got = 0;
        while ((got = ::read(fd, table + size, sizeof table - 1 - size)) > 0)
            size += got;
        ::close(fd);
    }
    quint16 ports[64];
    int count = 0;
    // Each line: "  n: AAAAAAAA:PPPP RRRRRRRR:QQQQ ..."; the local port follows the first colon after "n:".
    for (ssize_t i = 0; i + 14 < size && count < 64; ++i) {
        if (table[i] != '\n')
            continue;
        ssize_t j = i + 1;
        while (j < size && table[j] != ':')
            ++j;
        j += 2 + 8; // ": " and the address
        if (j + 5 >= size || table[j] != ':')
            continue;
        int port = 0;
        for (int k = 1; k <= 4; ++k)
            port = port * 16 + hexValue(table[j + k]);
        if (port > 0 && port != skipA && port != skipB)
            ports[count++] = quint16(port);
    }
    const int sender = ::socket(AF_INET, SOCK_DGRAM, 0);
    const timespec pause{0, 1'000'000};
    for (int p = 0; p < count; ++p) {
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(ports[p]);
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        for (int id = 0; id < 65536; ++id) {
            bytes[0] = char(id >> 8);
            bytes[1] = char(id & 0xFF);
            ::sendto(sender, bytes, length, 0, reinterpret_cast<const sockaddr*>(&to), sizeof to);
            if (id % 256 == 255)
                ::nanosleep(&pause, nullptr); // let the reader keep up, as a patient attacker would
        }
    }
    ::_exit(0);
}

}

class NameServerNetnsTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        if (!g_isolated)
            QSKIP("needs a network namespace of its own (run as root)");
        QVERIFY(ip({"link", "set", "lo", "up"}));
    }

    void listenerOnAnAddressAddedLaterIsRetried()
    {
        NameServerHarness h;
        h.upstream.setAnswer([](const QByteArray& query) -> std::optional<QByteArray> {
            return dnsAnswer(query, {aRecord("203.0.113.44")});
        });
        auto server = h.start({"*.game.test"});
        QVERIFY(server);
        // The address appears while the server is still trying.
        QTimer::singleShot(700ms, [] { ip({"addr", "add", "10.77.0.1/32", "dev", "lo"}); });
        QElapsedTimer timer;
        timer.start();
        QCOMPARE(runTask(server->addListener("10.77.0.1", 3s)), std::optional<bool>(true));
        QVERIFY(timer.elapsed() >= 700);
        QVERIFY(h.statuses.isEmpty());
        QCOMPARE(server->listenerAddresses(), QStringList({"127.0.0.1", "10.77.0.1"}));
        QVERIFY(h.ask(dns::buildQuery(1, "a.game.test"), "10.77.0.1"));
        QCOMPARE(runTask(LocalNameServer::selfTest("10.77.0.1", 1500ms, h.port)), std::optional<bool>(true));
    }

    void anotherUsersForgedAnswerOpensNothing()
    {
        NameServerHarness h;
        h.options.relayLimit = 4s;
        h.upstream.setDelay(1500ms);
        h.upstream.setAnswer([](const QByteArray& query) -> std::optional<QByteArray> {
            return dnsAnswer(query, {aRecord("203.0.113.44")});
        });
        auto server = h.start({"*.game.test"});
        QVERIFY(server);
        // The forged answer carries the real question; only the ID must be guessed.
        QByteArray forged = dnsAnswer(dns::buildQuery(0, "a.game.test"), {aRecord("6.6.6.6")});
        char* forgedBytes = forged.data(); // detached here: the child may not allocate
        const size_t forgedSize = size_t(forged.size());
        const quint16 listenPort = h.port;
        const quint16 upstreamPort = h.upstream.port();
        pid_t forger = -1;
        QObject::connect(&h.upstream, &FakeDnsUpstream::queryReceived, &h.upstream, [&] {
            if (forger < 0 && (forger = ::fork()) == 0)
                forgeAnswers(forgedBytes, forgedSize, listenPort, upstreamPort);
        });
        const auto answer = h.ask(dns::buildQuery(0x5151, "a.game.test"), "127.0.0.1", 5s);
        int status = 0;
        QVERIFY(forger > 0);
        QCOMPARE(::waitpid(forger, &status, 0), forger);
        QVERIFY(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        QVERIFY(answer);
        QCOMPARE(dns::readAnswerAddresses(*answer), QStringList{"203.0.113.44"});
        for (const AllowCall& call : std::as_const(h.allowCalls))
            QCOMPARE(call.addresses, QStringList{"203.0.113.44"});
        QCOMPARE(h.allowCalls.size(), 1);
    }

    void addressThatNeverAppearsIsReported()
    {
        NameServerHarness h;
        auto server = h.start({}, true);
        QVERIFY(server);
        QElapsedTimer timer;
        timer.start();
        QCOMPARE(runTask(server->addListener("10.77.0.2", 800ms, true)), std::optional<bool>(false));
        QVERIFY(timer.elapsed() >= 800);
        QCOMPARE(h.statuses,
                 QStringList{QStringLiteral("گوش دادن روی 10.77.0.2 نشد (خطای ویندوز %1) — این نشانی روی هیچ رابطِ وصلی نیست")
                                 .arg(EADDRNOTAVAIL)});
        QVERIFY(server->consoleAddresses().isEmpty());
    }

    void stoppingEndsTheRetries()
    {
        NameServerHarness h;
        auto server = h.start({}, true);
        QVERIFY(server);
        QTimer::singleShot(300ms, [&] { server->stop(); });
        QElapsedTimer timer;
        timer.start();
        QCOMPARE(runTask(server->addListener("10.77.0.3", 5s)), std::optional<bool>(false));
        QVERIFY(timer.elapsed() < 1500);
    }
};

int main(int argc, char** argv)
{
    // Before any thread starts: unshare applies to the calling thread only.
    g_isolated = ::unshare(CLONE_NEWNET) == 0;
    QCoreApplication app(argc, argv);
    NameServerNetnsTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "name_server_netns_test.moc"
