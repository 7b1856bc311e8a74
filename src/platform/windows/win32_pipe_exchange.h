#pragma once
// One request and its reply on the engine's control pipe, blocking: run it in a worker.
#include <string>

namespace velmora::platform::win32 {

enum class PipeOutcome { ok, glitch, dead };

struct PipeExchange
{
    PipeOutcome outcome = PipeOutcome::dead;
    std::string reply;          // through the empty line, with outcome ok
    unsigned long errorCode = 0; // the failing call's code, 0 when none
};

// A busy pipe is waited for 500 ms and opened once more. Missing or still busy, a short
// write, and a read that fails or ends before the empty line are glitches; any other open
// failure and a reply past 1 MiB are dead.
PipeExchange exchangeOverPipe(const std::wstring& path, const std::string& request);

}
