#pragma once
#include <QByteArray>
#include <QString>

namespace velmora {

// Collects a control-channel reply from the chunks it arrives in, up to its empty line
// (a line feed right after another, also when the two fall into different chunks).
class UapiReplyReader
{
public:
    static constexpr qsizetype kMaxBytes = 1'048'576;

    enum class State { incomplete, complete, tooLong };

    // Takes the next chunk; bytes after the empty line are dropped.
    State append(const QByteArray& chunk);
    State state() const { return m_state; }
    // Everything through the second line feed, UTF-8 with malformed sequences replaced.
    QString reply() const;

private:
    QByteArray m_bytes;
    State m_state = State::incomplete;
};

}
