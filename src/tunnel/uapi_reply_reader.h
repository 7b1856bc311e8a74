#pragma once
// Plain C++: the Windows named-pipe exchange uses it in its worker, outside Qt.
#include <cstddef>
#include <string>
#include <string_view>

namespace velmora {

// Collects a control-channel reply from the chunks it arrives in, up to its empty line
// (a line feed right after another, also when the two fall into different chunks).
class UapiReplyReader
{
public:
    static constexpr std::size_t kMaxBytes = 1'048'576;

    enum class State { incomplete, complete, tooLong };

    // Takes the next chunk; bytes after the empty line are dropped.
    State append(std::string_view chunk);
    State state() const { return m_state; }
    // Everything through the second line feed, as it came (UTF-8).
    const std::string& bytes() const { return m_bytes; }

private:
    std::string m_bytes;
    State m_state = State::incomplete;
};

}
