/*
 * Named constructors that fix each kind of command's time limit and whether standard error is read
 * after standard output. describe joins the program and its arguments with single spaces.
 */
#include "tunnel/command_request.h"

using namespace std::chrono_literals;

namespace velmora {

CommandRequest CommandRequest::powerShell(const QString& script)
{
    // Only this long script form passes -NonInteractive; the 10 s query form below omits it and
    // reads standard output only.
    return {QStringLiteral("powershell"),
            {QStringLiteral("-NoProfile"), QStringLiteral("-NonInteractive"), QStringLiteral("-Command"), script},
            150s,
            Streams::outputThenError};
}

CommandRequest CommandRequest::forProgram(const QString& executable, const QStringList& arguments)
{
    return {executable, arguments, 10s, Streams::outputThenError};
}

CommandRequest CommandRequest::powerShellQuery(const QString& command)
{
    return {QStringLiteral("powershell"),
            {QStringLiteral("-NoProfile"), QStringLiteral("-Command"), command},
            10s,
            Streams::outputOnly};
}

CommandRequest CommandRequest::pingEchoes(const QStringList& arguments, int echoes)
{
    // Worked example: 3 echoes give 2*3+2 = 8 s. A count of 0 or below is treated as 1, which
    // gives 4 s.
    return {QStringLiteral("ping"), arguments, std::chrono::seconds(2 * std::max(echoes, 1) + 2), Streams::outputOnly};
}

CommandRequest CommandRequest::pingProbe(const QStringList& arguments, std::chrono::milliseconds probeTimeout)
{
    return {QStringLiteral("ping"), arguments, probeTimeout + 1s, Streams::outputOnly};
}

CommandRequest CommandRequest::arpTable(const QString& interfaceAddress)
{
    return {QStringLiteral("arp"), {QStringLiteral("-a"), QStringLiteral("-N"), interfaceAddress}, 5s, Streams::outputOnly};
}

CommandRequest CommandRequest::whoamiGroups()
{
    // std::nullopt as the limit means the runner waits for the exit however long it takes.
    return {QStringLiteral("whoami"), {QStringLiteral("/groups")}, std::nullopt, Streams::outputOnly};
}

QString CommandRequest::describe() const
{
    return program + QLatin1Char(' ') + arguments.join(QLatin1Char(' '));
}

}
