#pragma once
#include <QString>
#include <stdexcept>

namespace velmora {

// A configuration file that could not be written; the bring-up ends with it.
class ConfigWriteError : public std::runtime_error
{
public:
    explicit ConfigWriteError(const QString& text)
        : std::runtime_error(text.toStdString()) {}
};

// Places tunnel configuration files in the "tunnels" folder of the application support
// folder. The file holds the tunnel's private key, so the folder and the file are kept
// from other users (administrators and the system account only on Windows, the owner
// only elsewhere) and the file is replaced atomically, never seen half written.
class TunnelConfigWriter
{
public:
    // The tunnels folder, where the tunnel's own files are kept.
    static QString folder();
    // The file's path (native separators); creates the tunnels folder when missing.
    static QString path(const QString& name);
    // Writes the text as UTF-8, on disk before returning; returns the path. Throws
    // ConfigWriteError.
    static QString write(const QString& name, const QString& text);
    // Deletes the file if it exists; a failure is only logged.
    static void remove(const QString& name);
};

}
