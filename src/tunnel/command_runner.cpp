#include "tunnel/command_runner.h"

#include "app/task_group.h"
#include "platform/console_output.h"
#include "platform/program_lookup.h"
#include "platform/system_program.h"

#include <QCoroSignal>
#include <QProcess>

using namespace std::chrono_literals;

namespace velmora {

namespace {

QString decode(const QByteArray& bytes)
{
    return platform::decodeConsoleOutput(bytes);
}

CommandResult failure(const QString& text)
{
    return {-1, text};
}

// Fires once when the process has ended or could not be started. QProcess reports a
// program that cannot be found from inside start(), before anyone could await a signal,
// so the watch is connected first and remembers that it fired.
class ProcessEnd : public QObject
{
    Q_OBJECT
public:
    explicit ProcessEnd(QProcess& process)
    {
        connect(&process, &QProcess::finished, this, &ProcessEnd::mark);
        connect(&process, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
            if (error == QProcess::FailedToStart)
                mark();
        });
    }
    bool fired = false;
Q_SIGNALS:
    void ended();
private:
    void mark()
    {
        if (fired)
            return;
        fired = true;
        Q_EMIT ended();
    }
};

QCoro::Task<CommandResult> runChecked(CommandRequest request)
{
    // System tools by their full path: an elevated client never picks one up from the
    // working folder or a folder on PATH that another program could write.
    const QString program = platform::systemProgramPath(request.program);
    // A program that cannot start is refused before a process is made for it.
    if (const std::optional<QString> refusal = platform::programStartRefusal(program))
        co_return failure(*refusal);
    QProcess process;
    process.setProgram(program);
    process.setArguments(request.arguments);
    process.setProcessChannelMode(QProcess::SeparateChannels);
    ProcessEnd end(process);

    process.start(QIODevice::ReadOnly);
    if (!end.fired) {
        const auto limit = request.timeLimit.value_or(std::chrono::milliseconds(-1));
        co_await qCoro(&end, &ProcessEnd::ended, limit);
    }
    if (!end.fired) {
        // A process that outlives its time limit is stopped rather than left behind:
        // nobody reads its late result, and hung scripts must not pile up.
        process.kill();
        if (process.state() != QProcess::NotRunning)
            co_await qCoro(&end, &ProcessEnd::ended, 2s);
        co_return failure(QStringLiteral("%1 did not finish within %2 ms")
                              .arg(request.program)
                              .arg(request.timeLimit ? request.timeLimit->count() : 0));
    }
    if (process.error() == QProcess::FailedToStart) {
        const QString text = process.errorString();
        co_return failure(text.isEmpty() ? QStringLiteral("could not start ") + request.program : text);
    }
    if (process.exitStatus() == QProcess::CrashExit) {
        const QString text = process.errorString();
        co_return failure(text.isEmpty() ? request.program + QStringLiteral(" crashed") : text);
    }

    QString output = decode(process.readAllStandardOutput());
    if (request.streams == CommandRequest::Streams::outputThenError)
        output += decode(process.readAllStandardError());
    co_return CommandResult{process.exitCode(), output};
}

}

QCoro::Task<CommandResult> launchProcess(CommandRequest request)
{
    try {
        co_return co_await runChecked(std::move(request));
    } catch (...) {
        co_return failure(currentExceptionText());
    }
}

CommandRunner::CommandRunner(Launch launch)
    : m_launch(std::move(launch))
{
}

CommandRunner CommandRunner::system()
{
    return CommandRunner(&launchProcess);
}

QCoro::Task<CommandResult> CommandRunner::runPowerShell(const QString& script) const
{
    return run(CommandRequest::powerShell(script));
}

QCoro::Task<CommandResult> CommandRunner::runProgram(const QString& executable, const QStringList& arguments) const
{
    return run(CommandRequest::forProgram(executable, arguments));
}

QCoro::Task<CommandResult> CommandRunner::run(CommandRequest request) const
{
    // Not a coroutine: the launcher's task owns the request, so the runner may go away.
    if (!m_launch)
        return launchProcess(std::move(request));
    return m_launch(std::move(request));
}

}

#include "command_runner.moc"
