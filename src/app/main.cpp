#include "api/backend_url.h"
#include "app/app_root.h"
#include "app/close_sequence.h"
#include "app/engine_service_host.h"
#include "app/exit_cleanup.h"
#include "app/log_text.h"
#include "app/memory_relief.h"
#include "app/settings_store.h"
#include "app/single_instance.h"
#include "app/startup_hooks.h"
#include "app/startup_values.h"
#include "app/token_vault.h"
#include "app/toolkit_settings.h"
#include "app/window_activity.h"
#include "app/window_event_bridge.h"
#include "app/window_options.h"
#include "api/tunnel_api.h"
#include "platform/app_data_dir.h"
#include "platform/data_protection.h"
#include "platform/end_request_watch.h"
#include "routing/leftover_routing.h"
#include "sharing/console_detector.h"
#include "sharing/sharing_cleanup.h"
#include "sharing/sharing_state_file.h"
#include "sharing/sharing_values.h"
#include "tunnel/command_runner.h"
#include "tunnel/engine_service.h"

#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QtQml/qqmlextensionplugin.h>

#include <cstdio>

Q_IMPORT_QML_PLUGIN(VelmoraPlugin)

using namespace velmora;

namespace {
// The lease an earlier run noted for its leftover tunnel goes back with the restored login.
QCoro::Task<bool> releaseLeftoverLease(QString token, QString backendUrl, QString leaseId)
{
    TunnelApi api(std::move(token), std::move(backendUrl));
    co_return co_await api.releaseLeaseQuietly(std::move(leaseId));
}
}

int main(int argc, char* argv[])
{
    // The engine's service host never shows a window.
    if (isEngineServiceHostCall(argc, argv))
        return runEngineServiceHost(argc, argv);

    keepLogMessagesToOneLine();

    // 1. The toolkit.
    QQuickWindow::setDefaultAlphaBuffer(true); // the window background is transparent
    QGuiApplication app(argc, argv);
    applyToolkitSettings();

    // One client per data folder: a second start brings the running window forward and
    // ends here, before anything is read or cleaned up.
    SingleInstance instance(platform::applicationSupportFolder());
    if (!instance.claim())
        return 0;

    // The backend every client talks to. A refused URL stops start-up with the reason;
    // the client never falls back to an unsafe form.
    QString backendUrl;
    try {
        backendUrl = BackendUrl::fromEnvironment();
    } catch (const BackendUrlRefused& refused) {
        std::fputs((refused.message() + QLatin1Char('\n')).toUtf8().constData(), stderr);
        return 2;
    }

    // 2-7. Everything the first frame needs, read before it.
    SettingsStore store(SettingsStore::defaultFilePath());
    TokenVault vault(store, platform::createDataProtection());
    StartupValues values = readStartupValues(store, vault);
    values.backendUrl = backendUrl;

    // 8-11. Background clean-up left by an earlier run, not awaited, in this order.
    StartupHooks hooks;
    EngineService leftoverTunnel(CommandRunner::system());
    EngineService::LeaseRelease releaseLeftover;
    if (values.token) {
        releaseLeftover = [token = *values.token, backendUrl](QString leaseId) {
            return releaseLeftoverLease(token, backendUrl, std::move(leaseId));
        };
    }
    hooks.add(QStringLiteral("جمع کردن تونل جامانده نشد: "), [&leftoverTunnel, releaseLeftover] {
        return leftoverTunnel.collectLeftoverTunnel(releaseLeftover);
    });
    hooks.add(QStringLiteral("جمع کردن تونل جامانده نشد: "), [] {
        const CommandRunner runner = CommandRunner::system();
        return collectLeftoverRouting(RouteTable::forSystem(runner), SystemResolver::forSystem(runner));
    });
    SharingCleanup sharingCleanup(SharingComponents::forSystem(), SharingStateFile::instance(), SharingValues::instance());
    // Plain sharing is judged by whether the tunnel is still up: only once an old engine has
    // been taken down does that say whether the tunnel lives.
    hooks.addAfterPrevious(QStringLiteral("اشتراک — "), [&sharingCleanup] { return sharingCleanup.cleanUpLeftoverIcs(); });
    hooks.add(QStringLiteral("اشتراک — "), [&sharingCleanup] { return sharingCleanup.undoDirectLeftover(); });
    hooks.add(QStringLiteral("اشتراک — "), [&sharingCleanup] { return sharingCleanup.undoWinNatLeftover(); });
    hooks.startAll();
    ConsoleDetector::instance().start();

    // 12-13. The window and the user interface.
    AppRoot root(store, vault, std::move(values));
    AppRoot::setInstance(&root);
    ExitCleanup cleanup;
    cleanup.addParallel([&root] { return root.disconnectForExit(); });
    cleanup.addParallel([&sharingCleanup] { return sharingCleanup.exitDirect(); });
    cleanup.addParallel([&sharingCleanup] { return sharingCleanup.exitWinNat(); });
    // A logout still waiting for its teardown is sent before the program goes.
    cleanup.addParallel([&root] { return root.finishLogoutForExit(); });
    cleanup.addFinal([&root] { return root.endPlaySession(); });

    QQmlApplicationEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    engine.load(QUrl(QStringLiteral("qrc:/qt/qml/Velmora/ui/qml/Main.qml")));
    if (engine.rootObjects().isEmpty())
        return 1;
    auto* window = qobject_cast<QQuickWindow*>(engine.rootObjects().constFirst());
    if (!window)
        return 1;
    WindowOptions::apply(*window);
    new WindowEventBridge(*window, WindowActivity::instance());
    QObject::connect(&instance, &SingleInstance::activationRequested, window, [window] {
        WindowOptions::showAndFocus(*window);
        window->raise();
    });
    // The system asking the program to end (a shutdown, a logoff, a kill) gets the same close
    // as the window's close button.
    const std::unique_ptr<platform::EndRequestWatch> endWatch = platform::EndRequestWatch::start();
    auto* close = new CloseSequence(*window, cleanup, [watch = endWatch.get()] {
        watch->closeFinished();
        QCoreApplication::quit();
    });
    QObject::connect(endWatch.get(), &platform::EndRequestWatch::requested, close, &CloseSequence::start);
    new MemoryRelief(root, engine, *window);
    WindowOptions::showAndFocus(*window);
    root.start();
    // For the start-up benchmark: say when the first frame is on screen.
    if (qEnvironmentVariableIsSet("VELMORA_REPORT_FIRST_FRAME")) {
        QObject::connect(window, &QQuickWindow::frameSwapped, window, [] {
            static bool reported = false;
            if (reported)
                return;
            reported = true;
            std::fputs("first-frame\n", stdout);
            std::fflush(stdout);
        });
    }
    return QGuiApplication::exec();
}
