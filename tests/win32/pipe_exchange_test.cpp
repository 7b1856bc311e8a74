// The control pipe exchange of the Win32 layer against a named pipe server in this process.
#include "platform/windows/win32_pipe_exchange.h"
#include "win32_check.h"

#include <windows.h>

#include <atomic>
#include <thread>

using namespace velmora::platform::win32;

namespace {

// The name includes the process id and a per-test suffix, so separate tests and concurrent runs do
// not collide on a pipe.
std::wstring pipePath(const wchar_t* name)
{
    return std::wstring(L"\\\\.\\pipe\\velmora-test-") + std::to_wstring(GetCurrentProcessId()) + L"-" + name;
}

HANDLE makePipe(const std::wstring& path)
{
    // The pipe allows a single instance, with 64 KiB buffers each way and the default time-out. A
    // second client therefore finds it busy while the first holds it.
    return CreateNamedPipeW(path.c_str(), PIPE_ACCESS_DUPLEX, PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT, 1, 65536,
                            65536, 0, nullptr);
}

// Serves one connection: reads the request, then writes each chunk with a pause between.
class OneShotServer
{
public:
    // The pipe is created in the initializer, before the thread starts, so a client can find it as
    // soon as the constructor returns.
    OneShotServer(const std::wstring& path, std::vector<std::string> chunks)
        : m_pipe(makePipe(path)), m_chunks(std::move(chunks))
    {
        m_thread = std::thread([this] { serve(); });
    }
    // Joins before closing the handle, so serve() never uses a closed pipe. Destruction blocks
    // until serve() returns, which needs a client to have connected.
    ~OneShotServer()
    {
        m_thread.join();
        CloseHandle(m_pipe);
    }
    std::string request() const { return m_request; }

private:
    void serve()
    {
        // ERROR_PIPE_CONNECTED means the client connected before this call, which still counts as
        // connected.
        if (!ConnectNamedPipe(m_pipe, nullptr) && GetLastError() != ERROR_PIPE_CONNECTED)
            return;
        char buffer[4096];
        DWORD got = 0;
        // The request is a single read of up to 4096 bytes.
        if (ReadFile(m_pipe, buffer, sizeof buffer, &got, nullptr))
            m_request.assign(buffer, got);
        for (const std::string& chunk : m_chunks) {
            DWORD written = 0;
            WriteFile(m_pipe, chunk.data(), DWORD(chunk.size()), &written, nullptr);
            // Flushing and pausing 20 ms after each chunk spreads the reply over separate writes.
            FlushFileBuffers(m_pipe);
            Sleep(20);
        }
        // Disconnecting closes the client's end while the reply is still being read.
        DisconnectNamedPipe(m_pipe);
    }

    HANDLE m_pipe;
    std::vector<std::string> m_chunks;
    std::string m_request;
    std::thread m_thread;
};

void replyEndsAtTheEmptyLineAcrossChunks()
{
    const std::wstring path = pipePath(L"split");
    std::string request = "get=1\n\n";
    PipeExchange result;
    {
        // The empty line that ends the reply is split across the two chunks, and everything after
        // it must be discarded.
        OneShotServer server(path, {"public_key=ab\nerrno=0\n", "\nleft=over\n\n"});
        result = exchangeOverPipe(path, request);
        // Waits before reading the request the server stored.
        Sleep(100);
        CHECK_EQ(server.request(), request);
    }
    CHECK_EQ(result.outcome, PipeOutcome::ok);
    // The reply ends at the first empty line: its \n\n is kept and left=over is dropped.
    CHECK_EQ(result.reply, std::string("public_key=ab\nerrno=0\n\n"));
}

void missingPipeIsAGlitch()
{
    const PipeExchange result = exchangeOverPipe(pipePath(L"nobody"), "get=1\n\n");
    CHECK_EQ(result.outcome, PipeOutcome::glitch);
    // With no server, the open fails with ERROR_FILE_NOT_FOUND, which is reported as a glitch
    // carrying that code.
    CHECK_EQ(result.errorCode, static_cast<unsigned long>(ERROR_FILE_NOT_FOUND));
}

void pipeStillBusyAfterTheWaitIsAGlitch()
{
    const std::wstring path = pipePath(L"busy");
    HANDLE pipe = makePipe(path);
    // Another client holds the one instance for longer than the exchange waits.
    HANDLE holder = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    CHECK(holder != INVALID_HANDLE_VALUE);
    // Measures how long exchangeOverPipe waits on the busy pipe; it must give up after between 400
    // ms and 2 s.
    const ULONGLONG started = GetTickCount64();
    const PipeExchange result = exchangeOverPipe(path, "get=1\n\n");
    const ULONGLONG took = GetTickCount64() - started;
    CHECK_EQ(result.outcome, PipeOutcome::glitch);
    CHECK(result.errorCode == ERROR_PIPE_BUSY || result.errorCode == ERROR_SEM_TIMEOUT);
    // ERROR_SEM_TIMEOUT is accepted, but it is reported through win32check::lacks.
    if (result.errorCode == ERROR_SEM_TIMEOUT)
        win32check::lacks("ERROR_PIPE_BUSY after the wait (the wait's own time-out code came back)");
    CHECK(took >= 400 && took < 2000);
    std::printf("  busy pipe gave up after %llu ms\n", took);
    CloseHandle(holder);
    CloseHandle(pipe);
}

void pipeFreedWithinTheWaitIsUsed()
{
    const std::wstring path = pipePath(L"freed");
    HANDLE first = makePipe(path);
    HANDLE holder = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    CHECK(holder != INVALID_HANDLE_VALUE);
    // The holder leaves after 150 ms; the server then offers the instance again and answers.
    std::thread server([&] {
        Sleep(150);
        CloseHandle(holder);
        // Disconnecting drops the closed holder's connection, so the same instance can accept the
        // exchange's client.
        DisconnectNamedPipe(first);
        if (!ConnectNamedPipe(first, nullptr) && GetLastError() != ERROR_PIPE_CONNECTED)
            return;
        char buffer[256];
        DWORD got = 0;
        ReadFile(first, buffer, sizeof buffer, &got, nullptr);
        DWORD written = 0;
        // Nine bytes: one line plus the empty line that ends the reply.
        WriteFile(first, "errno=0\n\n", 9, &written, nullptr);
        FlushFileBuffers(first);
        DisconnectNamedPipe(first);
    });
    const PipeExchange result = exchangeOverPipe(path, "get=1\n\n");
    // Joining first means the server thread is done with the handle before it is closed.
    server.join();
    CloseHandle(first);
    CHECK_EQ(result.outcome, PipeOutcome::ok);
    CHECK_EQ(result.reply, std::string("errno=0\n\n"));
}

void closedBeforeTheEmptyLineIsAGlitch()
{
    const std::wstring path = pipePath(L"short");
    PipeExchange result;
    {
        // The server closes after one line with no empty line after it, so the exchange is a
        // glitch and keeps no partial reply.
        OneShotServer server(path, {"errno=0\n"});
        result = exchangeOverPipe(path, "get=1\n\n");
    }
    CHECK_EQ(result.outcome, PipeOutcome::glitch);
    CHECK(result.reply.empty());
}

void endlessReplyIsDead()
{
    const std::wstring path = pipePath(L"endless");
    PipeExchange result;
    {
        OneShotServer server(path, {std::string(1'200'000, 'y')}); // never an empty line
        result = exchangeOverPipe(path, "get=1\n\n");
    }
    CHECK_EQ(result.outcome, PipeOutcome::dead);
}

}

int main()
{
    return win32check::runAll("pipe_exchange", {
        {"replyEndsAtTheEmptyLineAcrossChunks", replyEndsAtTheEmptyLineAcrossChunks},
        {"missingPipeIsAGlitch", missingPipeIsAGlitch},
        {"pipeStillBusyAfterTheWaitIsAGlitch", pipeStillBusyAfterTheWaitIsAGlitch},
        {"pipeFreedWithinTheWaitIsUsed", pipeFreedWithinTheWaitIsUsed},
        {"closedBeforeTheEmptyLineIsAGlitch", closedBeforeTheEmptyLineIsAGlitch},
        {"endlessReplyIsDead", endlessReplyIsDead},
    });
}
