#pragma once
#include "tunnel/command_runner.h"

#include <QList>
#include <QRegularExpression>
#include <chrono>
#include <functional>
#include <memory>

namespace velmora::test {

// A CommandRunner stand-in. Answers are matched by program and a regular expression that is
// searched in the call's arguments joined by line feeds (for PowerShell the script is the
// last argument, so a pattern of the script matches). Rules are tried in the order they
// were added; a call that matches none gets `fallback` (by default exit -1, as when the
// program is missing). Every call is recorded, matched or not.
class FakeRunner
{
public:
    using Responder = std::function<CommandResult(const CommandRequest&)>;

    FakeRunner();

    // The runner to hand to the component under test; it stays valid after the fake is gone.
    CommandRunner runner() const;

    FakeRunner& on(const QString& program, const QString& pattern, CommandResult result);
    FakeRunner& on(const QString& program, const QString& pattern, Responder responder);
    // Answers one matching call only, then steps aside for later rules.
    FakeRunner& once(const QString& program, const QString& pattern, CommandResult result);
    // Delays the answer of the rule added last.
    FakeRunner& after(std::chrono::milliseconds delay);
    void setFallback(CommandResult result);

    const QList<CommandRequest>& calls() const;
    QList<CommandRequest> callsTo(const QString& program) const;
    // The scripts of the PowerShell calls, in call order.
    QStringList scripts() const;
    void clearCalls();

    struct State;

private:
    std::shared_ptr<State> m_state;
};

}
