#pragma once
#include "tunnel/command_request.h"
#include "tunnel/command_result.h"

#include <QCoroTask>
#include <functional>

namespace velmora {

// The one way the client starts system programs. A small value that components keep in a
// field: the real one launches processes, tests hand in a fake with the same shape.
// Never throws: every failure comes back as exit code -1 with the error's text.
class CommandRunner
{
public:
    using Launch = std::function<QCoro::Task<CommandResult>(CommandRequest)>;

    explicit CommandRunner(Launch launch);
    // Launches real processes.
    static CommandRunner system();

    // `powershell -NoProfile -NonInteractive -Command <script>`, at most 150 s.
    QCoro::Task<CommandResult> runPowerShell(const QString& script) const;
    // The program with its arguments, at most 10 s (netsh, ipconfig).
    QCoro::Task<CommandResult> runProgram(const QString& executable, const QStringList& arguments) const;
    // Any other launcher rule (see CommandRequest's named forms).
    QCoro::Task<CommandResult> run(CommandRequest request) const;

private:
    Launch m_launch;
};

// Runs one request through QProcess; what CommandRunner::system() uses.
QCoro::Task<CommandResult> launchProcess(CommandRequest request);

}
