#pragma once
#include <QCoroTask>
#include <QHash>
#include <QObject>
#include <QString>
#include <memory>

namespace velmora {

// One request's place in a node's line; the next request for the node waits for its end.
class NodeLeaseTurn : public QObject
{
    Q_OBJECT
public:
    // Lets the next request for the node go; later calls do nothing.
    void end();
    bool hasEnded() const { return m_ended; }
Q_SIGNALS:
    void ended();

private:
    bool m_ended = false;
};

// Puts the lease requests for one exit node in a line: a request waits until the one before
// it for the same node has ended, whatever its outcome. Requests for different nodes do not
// wait for each other.
class NodeLeaseQueue
{
public:
    using Turn = NodeLeaseTurn;

    // Ends the turn when it goes out of scope, so an early return or a throw frees the node.
    class TurnHolder
    {
    public:
        explicit TurnHolder(std::shared_ptr<Turn> turn) : m_turn(std::move(turn)) {}
        TurnHolder(const TurnHolder&) = delete;
        TurnHolder& operator=(const TurnHolder&) = delete;
        ~TurnHolder()
        {
            if (m_turn)
                m_turn->end();
        }

    private:
        std::shared_ptr<Turn> m_turn;
    };

    // Completes when every earlier request for the node has ended; end the turn when done.
    QCoro::Task<std::shared_ptr<Turn>> waitTurn(QString node);

private:
    QHash<QString, std::shared_ptr<Turn>> m_last;
};

}
