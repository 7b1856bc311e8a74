/*
 * Sends one request over a named pipe and reads until the reply reader reports a complete reply,
 * sorting each failure into glitch or dead along with the failing call's code. The pipe is opened
 * for blocking use, written in one call and read in 4096-byte chunks; once the open succeeds,
 * PipeHandle closes it on every return.
 */
#include "platform/windows/win32_pipe_exchange.h"

#include "tunnel/uapi_reply_reader.h"

#include <windows.h>

namespace velmora::platform::win32 {

namespace {

constexpr DWORD kBusyWaitMs = 500;
constexpr DWORD kChunkBytes = 4096;

class PipeHandle
{
public:
    explicit PipeHandle(HANDLE handle) : m_handle(handle) {}
    ~PipeHandle()
    {
        if (m_handle != INVALID_HANDLE_VALUE)
            CloseHandle(m_handle);
    }
    PipeHandle(const PipeHandle&) = delete;
    PipeHandle& operator=(const PipeHandle&) = delete;
    HANDLE get() const { return m_handle; }
private:
    HANDLE m_handle;
};

HANDLE openPipe(const std::wstring& path)
{
    return CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
}

PipeExchange ended(PipeOutcome outcome, unsigned long code)
{
    PipeExchange result;
    result.outcome = outcome;
    result.errorCode = code;
    return result;
}

}

PipeExchange exchangeOverPipe(const std::wstring& path, const std::string& request)
{
    HANDLE opened = openPipe(path);
    DWORD code = opened == INVALID_HANDLE_VALUE ? GetLastError() : 0;
    // Only a busy pipe is retried, once, after waiting for a free instance; when the wait fails,
    // the busy code stays.
    if (opened == INVALID_HANDLE_VALUE && code == ERROR_PIPE_BUSY) {
        if (WaitNamedPipeW(path.c_str(), kBusyWaitMs)) {
            opened = openPipe(path);
            code = opened == INVALID_HANDLE_VALUE ? GetLastError() : 0;
        }
    }
    if (opened == INVALID_HANDLE_VALUE) {
        // A missing pipe or one still busy may come back later, so those are glitches; any other
        // open error, such as access denied, is dead.
        const bool passing = code == ERROR_FILE_NOT_FOUND || code == ERROR_PIPE_BUSY;
        return ended(passing ? PipeOutcome::glitch : PipeOutcome::dead, code);
    }
    const PipeHandle pipe(opened);

    DWORD written = 0;
    if (!WriteFile(pipe.get(), request.data(), DWORD(request.size()), &written, nullptr))
        return ended(PipeOutcome::glitch, GetLastError());
    if (written != request.size())
        return ended(PipeOutcome::glitch, 0);

    UapiReplyReader reader;
    char chunk[kChunkBytes];
    for (;;) {
        DWORD got = 0;
        const bool read = ReadFile(pipe.get(), chunk, kChunkBytes, &got, nullptr);
        const DWORD readError = read ? 0 : GetLastError();
        // ERROR_MORE_DATA means a message-mode pipe holds more of the message; the part read is
        // used and the next pass reads the rest.
        if (!read && readError != ERROR_MORE_DATA)
            return ended(PipeOutcome::glitch, readError);
        // A read of 0 bytes before the reply is complete means nothing more is coming.
        if (got == 0)
            return ended(PipeOutcome::glitch, 0);
        switch (reader.append(std::string_view(chunk, got))) {
        case UapiReplyReader::State::complete: {
            PipeExchange result;
            result.outcome = PipeOutcome::ok;
            result.reply = reader.bytes();
            return result;
        }
        case UapiReplyReader::State::tooLong:
            return ended(PipeOutcome::dead, 0);
        case UapiReplyReader::State::incomplete:
            break;
        }
    }
}

}
