#pragma once
#include <QString>
#include <QStringList>
#include <chrono>
#include <optional>

namespace velmora {

// One process to launch: a program found through the search path and its arguments, each
// passed as one argument (no shell in between), with the longest wait for its exit.
struct CommandRequest
{
    enum class Streams { outputThenError, outputOnly };

    QString program;
    QStringList arguments;
    // None: wait for the exit however long it takes.
    std::optional<std::chrono::milliseconds> timeLimit;
    Streams streams = Streams::outputThenError;

    // The launcher rules of the programs the client starts.
    static CommandRequest powerShell(const QString& script);                         // 150 s
    static CommandRequest forProgram(const QString& executable, const QStringList& arguments); // 10 s
    // A one-line PowerShell query whose standard output is read (10 s).
    static CommandRequest powerShellQuery(const QString& command);
    // `ping` sending `echoes` echo requests with a 1 s wait each: 2 s per echo plus 2 s.
    static CommandRequest pingEchoes(const QStringList& arguments, int echoes);
    // `ping` with a probe's own arguments: the probe's time-out plus 1 s.
    static CommandRequest pingProbe(const QStringList& arguments, std::chrono::milliseconds probeTimeout);
    // `arp -a -N <interface address>` (5 s); read with CommandResult's output only on exit 0.
    static CommandRequest arpTable(const QString& interfaceAddress);
    // `whoami /groups`, waited for without a limit.
    static CommandRequest whoamiGroups();

    QString describe() const; // program and arguments, for test failure texts and logs
};

}
