/*
 * Fakes command execution. The runner closure shares one State with the FakeRunner, so rules added
 * later are seen by both, and calls recorded by either are visible in both. The closure also keeps
 * the state alive after the fake is gone. Each call goes through answer(), which records it and
 * scans the rules in insertion order. It returns the first match's result, waiting first if that
 * rule has a delay, or the fallback when nothing matches.
 */
#include "support/fake_runner.h"

#include <QCoroTimer>
#include <QTimer>

namespace velmora::test {

struct Rule
{
    QString program;
    QRegularExpression pattern;
    FakeRunner::Responder responder;
    bool once = false;
    bool used = false;
    std::chrono::milliseconds delay{0};
};

struct FakeRunner::State
{
    QList<Rule> rules;
    QList<CommandRequest> calls;
    CommandResult fallback{-1, QStringLiteral("FakeRunner: no answer for this call")};
};

namespace {

QCoro::Task<CommandResult> answer(std::shared_ptr<FakeRunner::State> state, CommandRequest request)
{
    state->calls.append(request);
    const QString text = request.arguments.join(QLatin1Char('\n'));
    for (Rule& rule : state->rules) {
        // A rule is skipped when it is a spent once-rule, names another program or has no regex
        // match. The search is unanchored, so "add" also matches "address".
        if (rule.used || rule.program != request.program || !rule.pattern.match(text).hasMatch())
            continue;
        // The rule is spent before its responder runs, so a second matching call falls through to
        // later rules.
        if (rule.once)
            rule.used = true;
        // The responder runs before the delay, so its result reflects the request at call time.
        const CommandResult result = rule.responder(request);
        if (rule.delay.count() > 0) {
            QTimer timer;
            timer.setSingleShot(true);
            timer.start(rule.delay);
            co_await timer;
        }
        co_return result;
    }
    co_return state->fallback;
}

}

FakeRunner::FakeRunner()
    : m_state(std::make_shared<State>())
{
}

CommandRunner FakeRunner::runner() const
{
    std::shared_ptr<State> state = m_state;
    return CommandRunner([state](CommandRequest request) { return answer(state, std::move(request)); });
}

FakeRunner& FakeRunner::on(const QString& program, const QString& pattern, CommandResult result)
{
    return on(program, pattern, Responder([result](const CommandRequest&) { return result; }));
}

FakeRunner& FakeRunner::on(const QString& program, const QString& pattern, Responder responder)
{
    QRegularExpression expression(pattern);
    Q_ASSERT_X(expression.isValid(), "FakeRunner::on", qPrintable(expression.errorString()));
    m_state->rules.append(Rule{program, expression, std::move(responder)});
    return *this;
}

FakeRunner& FakeRunner::once(const QString& program, const QString& pattern, CommandResult result)
{
    on(program, pattern, result);
    // This relies on on() appending, which makes last() the rule just added.
    m_state->rules.last().once = true;
    return *this;
}

FakeRunner& FakeRunner::after(std::chrono::milliseconds delay)
{
    // after() must follow an on() or once(), because it changes the last rule added.
    Q_ASSERT(!m_state->rules.isEmpty());
    m_state->rules.last().delay = delay;
    return *this;
}

void FakeRunner::setFallback(CommandResult result)
{
    m_state->fallback = std::move(result);
}

const QList<CommandRequest>& FakeRunner::calls() const
{
    return m_state->calls;
}

QList<CommandRequest> FakeRunner::callsTo(const QString& program) const
{
    QList<CommandRequest> matching;
    for (const CommandRequest& call : m_state->calls)
        if (call.program == program)
            matching.append(call);
    return matching;
}

QStringList FakeRunner::scripts() const
{
    QStringList texts;
    for (const CommandRequest& call : callsTo(QStringLiteral("powershell")))
        if (!call.arguments.isEmpty())
            texts.append(call.arguments.last());
    return texts;
}

void FakeRunner::clearCalls()
{
    m_state->calls.clear();
}

}
