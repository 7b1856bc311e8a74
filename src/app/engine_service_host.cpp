/*
 * Runs the process as the engine's service host. It recognises the host argument, checks the
 * command line, loads the engine library from the executable's directory and calls the library's
 * exported service entry with the configuration path as UTF-16.
 */
#include "app/engine_service_host.h"

#include "app/log_line.h"
#include "platform/engine_library.h"
#include "platform/service_control.h"
#include "tunnel/tunnel_logging.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibrary>
#include <cstring>

namespace velmora {

namespace {
using ServiceEntry = int (*)(const char16_t* configPath);
}

bool isEngineServiceHostCall(int argc, char* argv[])
{
    // Only argv[1] decides the mode; the rest of the arguments are checked in
    // runEngineServiceHost.
    return argc >= 2 && std::strcmp(argv[1], platform::ServiceControl::kHostArgument) == 0;
}

int runEngineServiceHost(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    // There must be exactly four arguments: the program, the host flag, the configuration and the
    // tunnel name. The tunnel name is checked for emptiness but not passed on.
    if (arguments.size() != 4 || arguments.at(2).isEmpty() || arguments.at(3).isEmpty()) {
        logLine(lcTunnel(), QStringLiteral("usage: velmora --velmora-engine-service <configuration> <tunnel name>"));
        return 2;
    }
    // The engine takes the path as the system writes it ("\" on Windows).
    const QString configPath = QDir::toNativeSeparators(QDir::cleanPath(QFileInfo(arguments.at(2)).absoluteFilePath()));
    QLibrary engine(QCoreApplication::applicationDirPath() + QLatin1Char('/') + platform::engineLibraryFileName());
    // A library that does not load, or has no entry, gives exit code 3. Otherwise the entry's own
    // return value becomes the process exit code.
    if (!engine.load()) {
        logLine(lcTunnel(), QStringLiteral("engine library not loaded: ") + engine.errorString());
        return 3;
    }
    const auto entry = reinterpret_cast<ServiceEntry>(engine.resolve("VelmoraEngineService"));
    if (!entry) {
        logLine(lcTunnel(), QStringLiteral("engine library has no service entry"));
        return 3;
    }
    // configPath lives until the entry returns, so its UTF-16 buffer stays valid while the service
    // runs.
    return entry(reinterpret_cast<const char16_t*>(configPath.utf16()));
}

}
