#include "api/backend_url.h"
#include "app/app_root.h"
#include "app/close_sequence.h"
#include "app/engine_service_host.h"
#include "app/exit_cleanup.h"
#include "app/memory_relief.h"
#include "app/settings_store.h"
#include "app/startup_hooks.h"
#include "app/startup_values.h"
#include "app/token_vault.h"
#include "app/toolkit_settings.h"
#include "app/window_activity.h"
#include "app/window_event_bridge.h"
#include "app/window_options.h"
#include "platform/data_protection.h"
#include "tunnel/command_runner.h"
#include "tunnel/engine_service.h"

#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QtQml/qqmlextensionplugin.h>

#include <cstdio>

Q_IMPORT_QML_PLUGIN(VelmoraPlugin)

using namespace velmora;

int main(int argc, char* argv[])
{
    // The engine's service host never shows a window.
    if (isEngineServiceHostCall(argc, argv))
        return runEngineServiceHost(argc, argv);

    // 1. The toolkit.
    QQuickWindow::setDefaultAlphaBuffer(true); // the window background is transparent
    QGuiApplication app(argc, argv);
    applyToolkitSettings();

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
    hooks.add(QStringLiteral("جمع کردن تونل جامانده نشد: "), [&leftoverTunnel] { return leftoverTunnel.collectLeftoverTunnel(); });
    hooks.startAll();

    // 12-13. The window and the user interface.
    AppRoot root(store, vault, std::move(values));
    AppRoot::setInstance(&root);
    ExitCleanup cleanup;
    cleanup.addParallel([&root] { return root.disconnectForExit(); });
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
    new CloseSequence(*window, cleanup);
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
