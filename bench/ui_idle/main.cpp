// The client at rest: CPU (% of one core over a minute) and resident memory in four states:
// the login screen, home not connected, home connected through the development engine, and
// after logout; then the memory growth over repeated login / connect / logout cycles. The
// client runs in a real X window (Xvfb, no graphics processor: the client draws with Qt
// Quick's software renderer), driven by xdotool keys and clicks against the development
// backend; a minimal Qt Quick window is measured in the same run as the yardstick, with the
// toolkit's default renderer and with the software one. The connected state needs root
// (TUN, port 53): the run then happens in a network namespace of its own. Prints
// "name: value unit" lines.
//   BENCH_SECONDS  length of each CPU measurement (60)
//   BENCH_CYCLES   login / connect / logout cycles for the growth figure (10)
//   BENCH_SHOTS    folder for a screenshot of each state (none when unset)
// An argument names another client executable (an older build, for a before/after figure).
// QT_QUICK_BACKEND or QSG_RHI_BACKEND set for the bench reach the client and the default
// minimal window: QSG_RHI_BACKEND=opengl measures the client as it draws with a GPU.
#include "app/settings_store.h"
#include "api/records/game.h"
#include "platform/graphics_hardware.h"
#include "client_driver.h"
#include "process_meter.h"
#include "support/dev_seed.h"
#include "support/dev_server_fixture.h"
#include "support/network_namespace.h"
#include "x_display.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QJsonArray>
#include <QLoggingCategory>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>
#include <functional>
#include <memory>
#include <unistd.h>

using namespace velmora;
using namespace velmora::bench;

namespace {

const QString kPhone = QStringLiteral("9121112233");
QString g_lastCode;

// The development backend logs each code it issues; the bench reads it there, as a developer
// reads it in the backend's output.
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

// Runs the event loop (the backend lives in this process) for the given time.
void pause(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

bool waitFor(const std::function<bool()>& done, int ms)
{
    const QDeadlineTimer deadline(ms);
    while (!deadline.hasExpired()) {
        if (done())
            return true;
        pause(100);
    }
    return done();
}

struct Figures
{
    double cpuPercent = -1;
    double residentMiB = -1;
};

Figures measure(qint64 pid, int seconds)
{
    const ProcessMeter meter(pid);
    const double before = meter.cpuSeconds();
    QElapsedTimer clock;
    clock.start();
    pause(seconds * 1000);
    const double after = meter.cpuSeconds();
    Figures figures;
    if (before >= 0 && after >= 0)
        figures.cpuPercent = 100.0 * (after - before) / (double(clock.nsecsElapsed()) / 1e9);
    figures.residentMiB = meter.residentMiB();
    return figures;
}

void print(const char* name, const Figures& figures)
{
    std::printf("%s_cpu: %.2f %% of one core\n", name, figures.cpuPercent);
    std::printf("%s_resident_memory: %.1f MB\n", name, figures.residentMiB);
    std::fflush(stdout);
}

}

// Where the client's controls are in its 1180 × 740 window (wide layout, right to left). Under
// the three announcements the home page is taller than the window and scrolls.
namespace spots {
constexpr int kOrbX = 259, kOrbY = 582;          // the connect orb, page scrolled to the top
constexpr int kTurnOffX = 259, kTurnOffY = 614;  // "خاموش کن", connected, page scrolled to the end
constexpr int kSettingsTabX = 1140, kSettingsTabY = 356;
constexpr int kLogoutX = 981, kLogoutY = 308;    // "خروج از حساب" in the settings list
}

class Bench
{
public:
    Bench(XDisplay& display, test::DevServerFixture& backend, QString executable)
        : m_display(display), m_backend(backend), m_executable(std::move(executable)) {}

    bool startClient(const QProcessEnvironment& env)
    {
        m_client = std::make_unique<ClientDriver>(m_display, m_executable, env);
        if (!m_client->start(QStringLiteral("Velmora")))
            return false;
        pause(3000);
        return true;
    }
    ClientDriver& client() { return *m_client; }

    bool signIn()
    {
        const int verified = m_backend.requestCount(QStringLiteral("POST /api/app/auth/verify"));
        g_lastCode.clear();
        m_client->typeText(kPhone);
        m_client->key(QStringLiteral("Return"));
        if (!waitFor([] { return !g_lastCode.isEmpty(); }, 10000))
            return fail("no login code was requested");
        pause(800);
        m_client->typeText(g_lastCode);
        if (!waitFor([&] { return m_backend.requestCount(QStringLiteral("POST /api/app/auth/verify")) > verified; }, 10000))
            return fail("the code was not verified");
        // The shell's start: servers, announcements, the link check and pre-connect measurement.
        pause(8000);
        return true;
    }

    bool connect()
    {
        const int leases = m_backend.requestCount(QStringLiteral("POST /api/app/tunnel/lease"));
        m_client->wheel(spots::kOrbX, spots::kOrbY, -10);
        pause(500);
        m_client->click(spots::kOrbX, spots::kOrbY);
        if (!waitFor([&] { return m_backend.requestCount(QStringLiteral("POST /api/app/tunnel/lease")) > leases; }, 15000))
            return fail("connecting asked for no lease");
        // Up, the gateway answered, the first live readings in.
        pause(15000);
        return true;
    }

    bool disconnect()
    {
        m_client->wheel(spots::kTurnOffX, spots::kTurnOffY, 10);
        pause(500);
        m_client->click(spots::kTurnOffX, spots::kTurnOffY);
        const bool released = waitFor([&] { return activeLeases() == 0; }, 15000);
        pause(4000);
        return released || fail("the lease was not released");
    }

    bool logOut()
    {
        const int logouts = m_backend.requestCount(QStringLiteral("POST /api/app/auth/logout"));
        m_client->click(spots::kSettingsTabX, spots::kSettingsTabY);
        pause(1500);
        shot(QStringLiteral("settings")); // where the logout row is, when a spot needs moving
        m_client->click(spots::kLogoutX, spots::kLogoutY);
        if (!waitFor([&] { return m_backend.requestCount(QStringLiteral("POST /api/app/auth/logout")) > logouts; }, 10000))
            return fail("logout did not reach the backend");
        pause(5000);
        return true;
    }

    int activeLeases()
    {
        return m_backend.get(QStringLiteral("/__dev/state")).json.value(QStringLiteral("activeLeases")).toInt(-1);
    }

    void shot(const QString& name)
    {
        const QString dir = qEnvironmentVariable("BENCH_SHOTS");
        if (!dir.isEmpty())
            m_display.screenshot(dir + QLatin1Char('/') + name + QStringLiteral(".png"));
    }

private:
    static bool fail(const char* what)
    {
        std::fprintf(stderr, "ui_idle: %s\n", what);
        return false;
    }

    XDisplay& m_display;
    test::DevServerFixture& m_backend;
    QString m_executable;
    std::unique_ptr<ClientDriver> m_client;
};

int main(int argc, char** argv)
{
    const bool root = ::geteuid() == 0;
    std::unique_ptr<test::NetworkNamespace> space;
    if (root) {
        space = std::make_unique<test::NetworkNamespace>();
        if (!space->entered())
            return 1;
    }
    QCoreApplication app(argc, argv);
    const int seconds = qEnvironmentVariableIntValue("BENCH_SECONDS") > 0 ? qEnvironmentVariableIntValue("BENCH_SECONDS") : 60;
    const int cycles = qEnvironmentVariableIntValue("BENCH_CYCLES") > 0 ? qEnvironmentVariableIntValue("BENCH_CYCLES") : 10;

    XDisplay display;
    if (!display.start()) {
        std::fprintf(stderr, "ui_idle: Xvfb did not start\n");
        return 1;
    }
    const QProcessEnvironment system = QProcessEnvironment::systemEnvironment();

    // The yardstick first, alone on the display: as the toolkit draws it by default (through
    // OpenGL, here Mesa's software rasteriser), and with Qt Quick's software renderer, which
    // the client picks where no graphics processor is present.
    const auto measureMinimal = [&](const QProcessEnvironment& environment, Figures& figures) {
        ClientDriver window(display, QStringLiteral(MINIMAL_WINDOW_EXECUTABLE), environment);
        if (!window.start(QStringLiteral("minimal"))) {
            std::fprintf(stderr, "ui_idle: the minimal window did not show\n");
            return false;
        }
        pause(3000);
        figures = measure(window.pid(), seconds);
        return true;
    };
    Figures minimal;
    if (!measureMinimal(system, minimal))
        return 1;
    print("minimal_window", minimal);
    QProcessEnvironment softwareEnvironment = system;
    softwareEnvironment.insert(QStringLiteral("QT_QUICK_BACKEND"), QStringLiteral("software"));
    Figures minimalSoftware;
    if (!measureMinimal(softwareEnvironment, minimalSoftware))
        return 1;
    print("minimal_window_software_renderer", minimalSoftware);
    // The client's own choice, unless the environment it inherits from the bench makes one.
    const bool rendererChosen =
        system.contains(QStringLiteral("QT_QUICK_BACKEND")) || system.contains(QStringLiteral("QSG_RHI_BACKEND"));
    const bool clientSoftware = rendererChosen ? system.value(QStringLiteral("QT_QUICK_BACKEND")) == QLatin1String("software")
                                               : !platform::hasGraphicsHardware();
    std::printf("client_renderer: %s\n", clientSoftware ? "software" : "the toolkit's default");

    test::DevServerFixture backend;
    if (!backend.start()) {
        std::fprintf(stderr, "ui_idle: backend: %s\n", qPrintable(backend.error()));
        return 1;
    }
    QLoggingCategory::setFilterRules(QStringLiteral("velmora.devserver.info=true"));
    qInstallMessageHandler(captureCodes);
    // The lease's name server answers the game's names.
    std::unique_ptr<test::FakeDnsUpstream> upstream;
    if (root)
        upstream = test::seed::startLeaseNameServer();

    // A returning user who picked a game before: the games cache and the choice are stored.
    QTemporaryDir data;
    QTemporaryDir run;
    {
        const QString token = backend.login(QStringLiteral("9120000001"));
        const QJsonArray items = backend.get(QStringLiteral("/api/app/games"), token).json.value(QStringLiteral("items")).toArray();
        QList<Game> games;
        for (const QJsonValue& item : items)
            games.append(Game::fromJson(item.toObject()));
        if (games.isEmpty()) {
            std::fprintf(stderr, "ui_idle: the backend listed no games\n");
            return 1;
        }
        SettingsStore store(data.path() + QStringLiteral("/settings.json"));
        store.writeGamesCache(games);
        store.writeText(SettingsStore::kGameId, games.first().id);
    }
    QProcessEnvironment env = system;
    env.insert(QStringLiteral("VELMORA_BACKEND_URL"), backend.baseUrl());
    env.insert(QStringLiteral("VELMORA_DATA_DIR"), data.path());
    env.insert(QStringLiteral("VELMORA_RUN_DIR"), run.path());

    const QString executable = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(VELMORA_EXECUTABLE);
    Bench bench(display, backend, executable);
    if (!bench.startClient(env)) {
        std::fprintf(stderr, "ui_idle: the client's window did not show\n");
        return 1;
    }
    const qint64 pid = bench.client().pid();
    bench.shot(QStringLiteral("login"));
    const Figures login = measure(pid, seconds);
    print("login", login);

    if (!bench.signIn())
        return 1;
    bench.shot(QStringLiteral("home"));
    const Figures home = measure(pid, seconds);
    print("home_not_connected", home);

    Figures connected;
    if (root && bench.connect()) {
        bench.shot(QStringLiteral("connected"));
        connected = measure(pid, seconds);
        print("home_connected", connected);
        bench.disconnect();
    } else {
        std::puts("home_connected: skipped (needs root for the TUN interface and port 53)");
    }

    if (!bench.logOut())
        return 1;
    bench.shot(QStringLiteral("logged-out"));
    const Figures after = measure(pid, seconds);
    print("after_logout", after);

    // Growth: memory after each further cycle's logout, against the first.
    QList<double> rss{after.residentMiB};
    for (int i = 1; i < cycles; ++i) {
        if (!bench.signIn())
            return 1;
        if (root && bench.connect())
            bench.disconnect();
        if (!bench.logOut())
            return 1;
        rss.append(ProcessMeter(pid).residentMiB());
    }
    std::printf("cycles: %lld\n", qlonglong(rss.size()));
    std::printf("resident_memory_after_first_cycle: %.1f MB\n", rss.first());
    std::printf("resident_memory_after_last_cycle: %.1f MB\n", rss.last());
    std::printf("memory_growth_over_cycles: %.1f %%\n", 100.0 * (rss.last() - rss.first()) / rss.first());
    const double worst = std::max({login.residentMiB, home.residentMiB, connected.residentMiB, after.residentMiB});
    std::printf("largest_state_memory_vs_minimal_window: %.2f x\n", worst / minimal.residentMiB);
    std::printf("largest_state_memory_vs_minimal_window_software_renderer: %.2f x\n", worst / minimalSoftware.residentMiB);
    std::printf("largest_state_memory_above_minimal_window_same_renderer: %.1f MB\n",
                worst - (clientSoftware ? minimalSoftware : minimal).residentMiB);
    std::puts("targets: connected home below 2 % of a core; every state at most 1.3 x the minimal window; "
              "growth over the cycles at most 10 %");
    bench.client().stop();
    return 0;
}
