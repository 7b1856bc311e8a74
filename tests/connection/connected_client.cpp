// A connected client for the routing end-to-end test, in its own process: it connects with
// the token and backend it is given, says "connected", and on a termination request runs
// the close the program runs (the disconnect) before it exits, as the client does.
#include "connection/connection_factory.h"
#include "latency/cancel_token.h"
#include "platform/end_request_watch.h"
#include "support/dev_seed.h"

#include <QCoreApplication>
#include <QTimer>
#include <cstdio>

using namespace velmora;

namespace {

QCoro::Task<> connectThenWait(ConnectionController* controller)
{
    try {
        co_await controller->connect(CancelToken::make(), test::seed::kGame, test::seed::kExitNode, std::nullopt);
        std::puts("connected");
    } catch (...) {
        std::puts("failed");
    }
    std::fflush(stdout);
}

QCoro::Task<> closeThenQuit(ConnectionController* controller)
{
    co_await controller->disconnect(false);
    QCoreApplication::quit();
}

}

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    if (argc < 3)
        return 2;
    ConnectionSetup setup;
    setup.engine.executablePath = qEnvironmentVariable("VELMORA_BINARY_DIR") + "/src/velmora";
    setup.engine.engineDirectory = qEnvironmentVariable("VELMORA_BINARY_DIR") + "/src";
    SystemResolver::Places places;
    places.resolvedRuns = [] { return false; }; // the test's own resolver file, never the machine's resolved
    setup.resolver = SystemResolver::forSystem(setup.runner, places);
    setup.reconnectAllowed = [] { return false; };
    auto controller = makeConnectionController(QString::fromUtf8(argv[2]), QString::fromUtf8(argv[1]), {}, setup);
    const std::unique_ptr<platform::EndRequestWatch> endWatch = platform::EndRequestWatch::start();
    QObject::connect(endWatch.get(), &platform::EndRequestWatch::requested, controller.get(),
                     [&] { closeThenQuit(controller.get()); });
    QTimer::singleShot(0, controller.get(), [&] { connectThenWait(controller.get()); });
    return QCoreApplication::exec();
}
