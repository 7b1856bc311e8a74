// The program's real window as a screen reader reads it: the client runs under Xvfb with the
// accessibility bus (AT-SPI), in a network namespace of its own against the development
// backend, and every screen is read through the bus: login (both steps), games, home idle
// and connected, the support list, a thread and the new-message form, settings with the
// account and the about page, and the console tab. On each: every focusable object has a
// name and a control's role, nothing hidden is in the tree, the focus the bus reports
// follows each Tab, and one page tab is selected. The actions a screen reader runs work on
// the login button, a game card, a page tab, the reconnect switch and the window's close
// button; the revoked-session error is read as an alert.
#include "api/records/game.h"
#include "support/coro_test.h"
#include "support/dev_seed.h"
#include "support/dev_server_fixture.h"
#include "support/fake_dns_upstream.h"
#include "support/network_namespace.h"

#include "../../bench/ui_idle/client_driver.h"
#include "../../bench/ui_idle/x_display.h"

#include <QDeadlineTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLoggingCategory>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <cstdio>

using namespace velmora;
using namespace std::chrono_literals;

namespace {

const QString kPhone = QStringLiteral("9121112299");
const QString kApp = QStringLiteral("Velmora");
QString g_lastCode;

void captureCodes(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    static const QRegularExpression code(QStringLiteral("development login code for .*: (\\d{5})"));
    if (const auto match = code.match(message); match.hasMatch()) {
        g_lastCode = match.captured(1);
        return;
    }
    if (QByteArray(context.category ? context.category : "") == "velmora.devserver" && type == QtInfoMsg)
        return;
    std::fprintf(stderr, "%s\n", qPrintable(message));
}

struct Node
{
    int depth = 0;
    QString role;
    QString name;
    QString description;
    QSet<QString> states;
    bool sized = false;
    bool has(const char* state) const { return states.contains(QLatin1String(state)); }
    QString text() const { return role + QStringLiteral(" «") + name + QStringLiteral("»"); }
};

// Roles a control the keyboard reaches may have; a plain text is focusable for reading.
const QSet<QString> kControlRoles{QStringLiteral("push button"), QStringLiteral("check box"),
                                  QStringLiteral("radio button"), QStringLiteral("page tab"),
                                  QStringLiteral("text"), QStringLiteral("entry"),
                                  QStringLiteral("label"), QStringLiteral("heading"),
                                  QStringLiteral("alert"), QStringLiteral("chart")};
}

class ScreenReaderTest : public QObject
{
    Q_OBJECT
    bench::XDisplay m_display;
    test::DevServerFixture m_backend;
    std::unique_ptr<test::FakeDnsUpstream> m_nameServer;
    QTemporaryDir m_data;
    QTemporaryDir m_run;
    // The buses' sockets and the accessibility bus's runtime files: private to this run.
    QTemporaryDir m_busDir;
    QProcess m_bus;
    QProcess m_a11yBus;
    QString m_busAddress;
    std::unique_ptr<bench::ClientDriver> m_client;

    QProcessEnvironment probeEnvironment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), m_busAddress);
        env.insert(QStringLiteral("DISPLAY"), m_display.name());
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_busDir.path());
        return env;
    }

    // The accessibility bus is up once the session bus can tell its address.
    bool accessibilityBusAnswers()
    {
        QProcess ask;
        ask.setProcessEnvironment(probeEnvironment());
        ask.start(QStringLiteral("dbus-send"), {QStringLiteral("--session"), QStringLiteral("--print-reply"),
                                                QStringLiteral("--dest=org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
                                                QStringLiteral("org.a11y.Bus.GetAddress")});
        if (!ask.waitForFinished(5000)) {
            ask.kill();
            ask.waitForFinished();
            return false;
        }
        return ask.exitCode() == 0 && ask.readAllStandardOutput().contains("unix:");
    }

    QJsonObject probe(const QStringList& arguments)
    {
        QProcess process;
        process.setProcessEnvironment(probeEnvironment());
        process.start(QStringLiteral("/usr/bin/python3"),
                      QStringList{qEnvironmentVariable("VELMORA_SOURCE_DIR") + QStringLiteral("/tests/ui/atspi_probe.py"), kApp}
                          + arguments);
        // The backend lives in this process: keep its event loop running meanwhile.
        if (!test::waitUntil([&] { return process.state() == QProcess::NotRunning; }, 30s)) {
            process.kill();
            process.waitForFinished();
            return {};
        }
        const QByteArray err = process.readAllStandardError();
        if (!err.isEmpty())
            qWarning().noquote() << "probe:" << QString::fromUtf8(err).left(400);
        return QJsonDocument::fromJson(process.readAllStandardOutput()).object();
    }

    QList<Node> tree()
    {
        QList<Node> nodes;
        for (const QJsonValue& value : probe({QStringLiteral("tree")}).value(QStringLiteral("nodes")).toArray()) {
            const QJsonObject o = value.toObject();
            Node node{o.value("depth").toInt(), o.value("role").toString(), o.value("name").toString(),
                      o.value("description").toString(), {}};
            for (const QJsonValue& s : o.value("states").toArray())
                node.states.insert(s.toString());
            const QJsonArray size = o.value("size").toArray();
            node.sized = size.size() == 2 && size.at(0).toInt() > 0 && size.at(1).toInt() > 0;
            nodes.append(node);
        }
        return nodes;
    }

    bool act(const QString& role, const QString& name)
    {
        const QJsonObject answer = probe({QStringLiteral("action"), role, name});
        if (!answer.value(QStringLiteral("done")).toBool()) {
            qWarning().noquote() << "action on" << role << name << "failed:" << answer.value("error").toString();
            return false;
        }
        return true;
    }

    static const Node* find(const QList<Node>& nodes, const QString& role, const QString& name)
    {
        for (const Node& node : nodes) {
            if (node.role == role && node.name.startsWith(name) && node.sized)
                return &node;
        }
        return nullptr;
    }

    bool waitForNode(const QString& role, const QString& name, std::chrono::milliseconds limit = 15s)
    {
        const QDeadlineTimer deadline(limit);
        while (!deadline.hasExpired()) {
            const QList<Node> nodes = tree();
            if (find(nodes, role, name))
                return true;
            QTest::qWait(300);
        }
        qWarning().noquote() << "no shown" << role << name;
        return false;
    }

    static const Node* focusedNode(const QList<Node>& nodes)
    {
        const Node* found = nullptr;
        for (const Node& node : nodes) {
            if (node.has("focused"))
                found = &node;
        }
        return found;
    }

    // What a screen reader user would find wrong on the screen now, one line per problem.
    QStringList readScreen(const QString& screen)
    {
        QStringList problems;
        const QList<Node> nodes = tree();
        if (nodes.size() < 3)
            return {screen + QStringLiteral(": the accessibility tree is empty")};
        for (const Node& node : nodes) {
            if (node.depth < 2)
                continue; // the application and its window
            // Scrolled out of the window is not hidden: such a node keeps its size.
            if (!node.has("visible") && !node.sized)
                problems << QStringLiteral("hidden but in the tree: ") + node.text();
            if (node.has("focusable")) {
                if (node.name.trimmed().isEmpty())
                    problems << QStringLiteral("focusable without a name: ") + node.role;
                if (!kControlRoles.contains(node.role))
                    problems << QStringLiteral("focusable with a role that is no control: ") + node.text();
            }
            if (node.role == QStringLiteral("check box") && node.name == QStringLiteral("خروج از حساب"))
                problems << QStringLiteral("logout can be toggled as a check box");
        }
        for (QString& p : problems)
            p.prepend(screen + QStringLiteral(": "));
        return problems;
    }

    // Tab moves the focus, and the bus reports the newly focused object each time.
    QStringList tabsAreFollowed(const QString& screen, int tabs = 3)
    {
        QStringList problems;
        QString previous;
        for (int i = 0; i < tabs; ++i) {
            m_client->key(QStringLiteral("Tab"));
            // The bus reports the move a moment after the key.
            QList<Node> nodes = tree();
            const Node* focused = focusedNode(nodes);
            for (const QDeadlineTimer deadline(3s);
                 (!focused || focused->text() + focused->description == previous) && !deadline.hasExpired();
                 focused = focusedNode(nodes)) {
                QTest::qWait(100);
                nodes = tree();
            }
            if (!focused) {
                problems << QStringLiteral("%1: nothing focused after Tab %2").arg(screen).arg(i + 1);
                continue;
            }
            const QString now = focused->text() + focused->description;
            if (now == previous)
                problems << QStringLiteral("%1: the focus stayed on %2 after Tab %3").arg(screen, now).arg(i + 1);
            if (focused->name.trimmed().isEmpty() || !focused->sized)
                problems << QStringLiteral("%1: focused without a name or not shown: %2").arg(screen, focused->text());
            previous = now;
        }
        return problems;
    }

    // A screen that has just opened may still be fading in or loading: it gets a few seconds
    // to read right, and whatever stays wrong is a fault.
    QStringList settledProblems(const QString& screen)
    {
        const QDeadlineTimer deadline(8s);
        QStringList problems = readScreen(screen);
        while (!problems.isEmpty() && !deadline.hasExpired()) {
            QTest::qWait(200);
            problems = readScreen(screen);
        }
        return problems;
    }

    // A picture of the window for a person to look at, where the test set-up asks for them.
    void shoot(const QString& screen) const
    {
        const QString folder = qEnvironmentVariable("VELMORA_SCREENSHOT_DIR");
        if (folder.isEmpty())
            return;
        QString file = QStringLiteral("screen-reader-") + screen;
        file.replace(QRegularExpression(QStringLiteral("[^a-z0-9]+")), QStringLiteral("-"));
        m_display.screenshot(folder + QLatin1Char('/') + file + QStringLiteral(".png"));
    }

    void checkScreen(const QString& screen, bool tabs = true)
    {
        QStringList problems = settledProblems(screen);
        shoot(screen);
        if (tabs)
            problems << tabsAreFollowed(screen);
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QLatin1Char('\n'))));
    }

    QString firstGameName()
    {
        const QString token = m_backend.login(QStringLiteral("9120000002"));
        const QJsonArray items = m_backend.get(QStringLiteral("/api/app/games"), token).json.value(QStringLiteral("items")).toArray();
        return items.isEmpty() ? QString() : Game::fromJson(items.first().toObject()).name;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY2(QFile::exists(QStringLiteral("/usr/bin/python3")) && QFile::exists(QStringLiteral("/usr/libexec/at-spi-bus-launcher")),
                 "at-spi2-core and python3-pyatspi are needed (scripts/install-deps.sh --tests)");
        QVERIFY(m_display.start());
        QVERIFY2(m_backend.start(), qPrintable(m_backend.error()));
        QLoggingCategory::setFilterRules(QStringLiteral("velmora.devserver.info=true"));
        qInstallMessageHandler(captureCodes);
        m_nameServer = test::seed::startLeaseNameServer();

        // A session bus of the test's own, and the accessibility bus on it; both listen in a
        // folder of this run, so no other run or desktop session can meet them.
        QVERIFY(m_busDir.isValid());
        m_bus.start(QStringLiteral("dbus-daemon"), {QStringLiteral("--session"), QStringLiteral("--nofork"),
                                                    QStringLiteral("--address=unix:dir=") + m_busDir.path(),
                                                    QStringLiteral("--print-address=1")});
        QVERIFY(m_bus.waitForStarted());
        QVERIFY(test::waitUntil([&] { return m_bus.canReadLine(); }, 10s));
        m_busAddress = QString::fromUtf8(m_bus.readLine()).trimmed();
        m_a11yBus.setProcessEnvironment(probeEnvironment());
        m_a11yBus.start(QStringLiteral("/usr/libexec/at-spi-bus-launcher"), {QStringLiteral("--launch-immediately")});
        QVERIFY(m_a11yBus.waitForStarted());
        QVERIFY2(test::waitUntil([&] { return accessibilityBusAnswers(); }, 10s), "the accessibility bus did not start");

        QProcessEnvironment env = probeEnvironment();
        env.insert(QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"), QStringLiteral("1"));
        env.insert(QStringLiteral("VELMORA_BACKEND_URL"), m_backend.baseUrl());
        env.insert(QStringLiteral("VELMORA_DATA_DIR"), m_data.path());
        env.insert(QStringLiteral("VELMORA_RUN_DIR"), m_run.path());
        env.remove(QStringLiteral("QT_QPA_PLATFORM"));
        m_client = std::make_unique<bench::ClientDriver>(m_display, QStringLiteral(VELMORA_EXECUTABLE), env);
        QVERIFY(m_client->start(kApp));
        QVERIFY(waitForNode(QStringLiteral("text"), QStringLiteral("شماره موبایل"), 20s));
    }

    void cleanupTestCase()
    {
        if (m_client)
            m_client->stop();
        // The launcher ends the accessibility bus it started; the registry leaves with its bus.
        for (QProcess* bus : {&m_a11yBus, &m_bus}) {
            bus->terminate();
            if (!bus->waitForFinished(3000))
                bus->kill();
            bus->waitForFinished(3000);
        }
        qInstallMessageHandler(nullptr);
    }

    void everyScreenReads()
    {
        // Login, the number: the field is named by what it asks for, the button acts.
        checkScreen(QStringLiteral("login, phone"), false);
        m_client->typeText(kPhone);
        QVERIFY(waitForNode(QStringLiteral("push button"), QStringLiteral("ادامه")));
        g_lastCode.clear();
        QVERIFY(act(QStringLiteral("push button"), QStringLiteral("ادامه")));
        QVERIFY(test::waitUntil([] { return !g_lastCode.isEmpty(); }, 10s));

        // Login, the code.
        QVERIFY(waitForNode(QStringLiteral("heading"), QStringLiteral("کد رو وارد کن")));
        checkScreen(QStringLiteral("login, code"), false);
        m_client->typeText(g_lastCode);

        // Games first: no game chosen yet. A game card is pressed through the bus.
        const QString game = firstGameName();
        QVERIFY(!game.isEmpty());
        QVERIFY(waitForNode(QStringLiteral("page tab list"), QStringLiteral("بخش‌های برنامه"), 20s));
        QVERIFY(waitForNode(QStringLiteral("push button"), game));
        checkScreen(QStringLiteral("games"));
        QVERIFY(act(QStringLiteral("push button"), game));

        // Home, idle: the chosen game opened it; its page tab is the selected one.
        QVERIFY(waitForNode(QStringLiteral("push button"), QStringLiteral("روشن کردن اتصال"), 20s));
        {
            const QList<Node> nodes = tree();
            const Node* home = find(nodes, QStringLiteral("page tab"), QStringLiteral("خانه"));
            QVERIFY(home && home->has("selected"));
            int selected = 0;
            for (const Node& node : nodes)
                selected += node.role == QStringLiteral("page tab") && node.has("selected") ? 1 : 0;
            QCOMPARE(selected, 1);
        }
        checkScreen(QStringLiteral("home, idle"));

        // Home, connected.
        QVERIFY(act(QStringLiteral("push button"), QStringLiteral("روشن کردن اتصال")));
        QVERIFY(waitForNode(QStringLiteral("heading"), QStringLiteral("اتصالت برقراره"), 30s));
        checkScreen(QStringLiteral("home, connected"));
        QVERIFY(act(QStringLiteral("push button"), QStringLiteral("خاموش کن")));
        QVERIFY(waitForNode(QStringLiteral("push button"), QStringLiteral("روشن کردن اتصال"), 20s));

        // Support: the list, a thread, the new-message form.
        const QString token = m_backend.login(kPhone);
        QJsonObject ticket;
        ticket.insert(QStringLiteral("subject"), QStringLiteral("پینگ بالا در شب"));
        ticket.insert(QStringLiteral("body"), QStringLiteral("از ساعت ۹ شب پینگ بالا می‌رود."));
        QVERIFY(m_backend.post(QStringLiteral("/api/app/support/tickets"), ticket, token).status < 300);
        QVERIFY(act(QStringLiteral("page tab"), QStringLiteral("پشتیبانی")));
        QVERIFY(waitForNode(QStringLiteral("push button"), QStringLiteral("پینگ بالا در شب")));
        checkScreen(QStringLiteral("support list"));
        QVERIFY(act(QStringLiteral("push button"), QStringLiteral("پینگ بالا در شب")));
        QVERIFY(waitForNode(QStringLiteral("heading"), QStringLiteral("پینگ بالا در شب")));
        checkScreen(QStringLiteral("thread"));
        QVERIFY(act(QStringLiteral("push button"), QStringLiteral("برگشت")));
        QVERIFY(waitForNode(QStringLiteral("push button"), QStringLiteral("گفتگوی تازه")));
        QVERIFY(act(QStringLiteral("push button"), QStringLiteral("گفتگوی تازه")));
        QVERIFY(waitForNode(QStringLiteral("heading"), QStringLiteral("پیام تازه")));
        checkScreen(QStringLiteral("new message"));

        // Settings: the account, the reconnect switch as a check box, the about page.
        QVERIFY(act(QStringLiteral("page tab"), QStringLiteral("تنظیمات")));
        QVERIFY(waitForNode(QStringLiteral("check box"), QStringLiteral("وصل شدن دوباره")));
        checkScreen(QStringLiteral("settings, account"));
        const QList<Node> settings = tree();
        const Node* reconnectRow = find(settings, QStringLiteral("check box"), QStringLiteral("وصل شدن دوباره"));
        QVERIFY(reconnectRow);
        const bool reconnectBefore = reconnectRow->has("checked");
        QVERIFY(act(QStringLiteral("check box"), QStringLiteral("وصل شدن دوباره")));
        QVERIFY(test::waitUntil([&] {
            const QList<Node> nodes = tree();
            const Node* row = find(nodes, QStringLiteral("check box"), QStringLiteral("وصل شدن دوباره"));
            return row && row->has("checked") != reconnectBefore;
        }, 5s));
        QVERIFY(act(QStringLiteral("push button"), QStringLiteral("درباره Velmora")));
        QVERIFY(waitForNode(QStringLiteral("heading"), QStringLiteral("درباره Velmora")));
        checkScreen(QStringLiteral("settings, about"));

        // Console.
        QVERIFY(act(QStringLiteral("page tab"), QStringLiteral("کنسول")));
        QVERIFY(waitForNode(QStringLiteral("check box"), QStringLiteral("اشتراک با کنسول")));
        checkScreen(QStringLiteral("console"));
    }

    // Support closes the session: connecting meets the revocation and the login screen says
    // why, as an alert a screen reader speaks.
    void theRevokedSessionIsReadAsAnAlert()
    {
        QJsonObject body;
        body.insert(QStringLiteral("phone"), kPhone);
        QVERIFY(m_backend.post(QStringLiteral("/__dev/revoke"), body).status < 300);
        QVERIFY(act(QStringLiteral("page tab"), QStringLiteral("خانه")));
        QVERIFY(waitForNode(QStringLiteral("push button"), QStringLiteral("روشن کردن اتصال"), 20s));
        QVERIFY(act(QStringLiteral("push button"), QStringLiteral("روشن کردن اتصال")));
        QVERIFY(waitForNode(QStringLiteral("alert"), QStringLiteral("این نشست از طرف پشتیبانی بسته شد"), 20s));
        checkScreen(QStringLiteral("login after revocation"), false);
    }

    // The window's close button acts through the bus: the window goes away.
    void theCloseButtonActs()
    {
        QVERIFY(act(QStringLiteral("push button"), QStringLiteral("بستن")));
        QVERIFY(test::waitUntil([&] {
            return m_display.xdotool({QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"),
                                      QStringLiteral("^Velmora$")}, 3000).isEmpty();
        }, 10s));
    }
};

VELMORA_E2E_MAIN(ScreenReaderTest)
#include "screen_reader_test.moc"
