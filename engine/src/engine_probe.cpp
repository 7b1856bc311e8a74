/*
 * Runs a connectivity probe in a helper program that sits in the same directory as the library
 * holding runEngineProbe. After checking the configuration and the target, it passes the limit,
 * the count and the target as arguments and sends the configuration on the helper's standard
 * input. It then reads the helper's standard output until end of file or until the deadline, when
 * the helper is killed. A decimal number at the start of that output is the result.
 */
#include "engine_probe.h"

#include "engine_config.h"
#include "engine_log.h"

#include <cerrno>
#include <charconv>
#include <chrono>
#include <csignal>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <pthread.h>
#include <poll.h>
#include <string>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace velmora::engine {

namespace {

// Bringing the tunnel up and the handshake come on top of the echo exchange's own limit.
constexpr std::chrono::seconds kStartSlack{10};

// The program beside this library.
std::string helperProgram()
{
    // dladdr finds the loaded object that contains runEngineProbe, and its file name is the path
    // this library was loaded from.
    Dl_info info{};
    if (::dladdr(reinterpret_cast<void*>(&runEngineProbe), &info) == 0 || !info.dli_fname)
        return {};
    const std::string library = info.dli_fname;
    // Everything up to and including the last slash is kept, so dir/libname.so gives
    // dir/velmora-engine; with no slash, npos + 1 wraps to 0 and the bare name remains.
    return library.substr(0, library.find_last_of('/') + 1) + "velmora-engine";
}

}

int32_t runEngineProbe(const std::string& configText, const std::string& target, uint32_t timeLimitMs, uint32_t attempts)
{
    std::string error;
    if (!parseEngineConfig(configText, error)) {
        engineLog("probe refused the configuration: %s", error.c_str());
        return -1;
    }
    if (!parseIpv4(target)) {
        engineLog("probe target \"%s\" is not an IPv4 address", target.c_str());
        return -1;
    }
    if (attempts == 0 || timeLimitMs == 0)
        return -1;
    const std::string program = helperProgram();
    if (program.empty() || ::access(program.c_str(), X_OK) != 0) {
        engineLog("probe: %s is missing", program.empty() ? "velmora-engine" : program.c_str());
        return -1;
    }
    // Everything the child needs is made before the fork: the caller has threads.
    const std::string limit = std::to_string(timeLimitMs), count = std::to_string(attempts);
    std::string name = "velmora-engine", mode = "--probe", limitArgument = limit, countArgument = count, targetArgument = target;
    // execve takes non-const char pointers, so each argument gets its own mutable string, and the
    // list ends with the required null pointer.
    char* const arguments[] = {name.data(), mode.data(), limitArgument.data(), countArgument.data(), targetArgument.data(), nullptr};
    int input[2], output[2];
    // Both pipes are close-on-exec; in the child, dup2 puts copies without that flag on
    // descriptors 0 and 1, so only those survive execve.
    if (::pipe2(input, O_CLOEXEC) < 0)
        return -1;
    if (::pipe2(output, O_CLOEXEC) < 0) {
        ::close(input[0]);
        ::close(input[1]);
        return -1;
    }
    const pid_t parent = ::getpid();
    const pid_t pid = ::fork();
    if (pid == 0) {
        // The probe dies with its caller, and its tunnel with it.
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        // If the parent died between fork and prctl, no death signal would ever come; a changed
        // parent id shows this, and the child exits with 126.
        if (::getppid() != parent)
            ::_exit(126);
        ::dup2(input[0], STDIN_FILENO);
        ::dup2(output[1], STDOUT_FILENO);
        ::execve(program.c_str(), arguments, environ);
        ::_exit(127);
    }
    ::close(input[0]);
    ::close(output[1]);
    if (pid < 0) {
        ::close(input[1]);
        ::close(output[0]);
        return -1;
    }
    // The configuration holds the private key: it goes through a pipe, never the command line.
    // A helper that is already gone must not take the caller down with SIGPIPE.
    sigset_t pipeSignal, previous;
    sigemptyset(&pipeSignal);
    sigaddset(&pipeSignal, SIGPIPE);
    // Only this thread's mask changes, so a write to a closed pipe fails with EPIPE instead of
    // raising a fatal signal.
    pthread_sigmask(SIG_BLOCK, &pipeSignal, &previous);
    size_t written = 0;
    while (written < configText.size()) {
        const ssize_t step = ::write(input[1], configText.data() + written, configText.size() - written);
        if (step <= 0)
            break;
        written += size_t(step);
    }
    ::close(input[1]);
    const timespec none{0, 0};
    // A SIGPIPE raised while blocked stays pending; taking it off with a zero timeout before the
    // old mask returns keeps it from being delivered later.
    while (::sigtimedwait(&pipeSignal, nullptr, &none) > 0) {
    }
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);

    // With a limit of 3000 ms, the helper has 13 seconds in all to answer.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeLimitMs) + kStartSlack;
    std::string answer;
    while (true) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
        pollfd readable{output[0], POLLIN, 0};
        // Both a deadline already passed and a poll timeout kill the helper; waitpid below then
        // reaps it.
        if (left <= 0 || ::poll(&readable, 1, int(left)) == 0) {
            engineLog("probe: no answer in time; stopped");
            ::kill(pid, SIGKILL);
            break;
        }
        char buffer[64];
        const ssize_t got = ::read(output[0], buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        answer.append(buffer, size_t(got));
    }
    ::close(output[0]);
    while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
    }
    int32_t milliseconds = -1;
    const auto [end, parsed] = std::from_chars(answer.data(), answer.data() + answer.size(), milliseconds);
    // Only a leading decimal number counts: output "42\n" gives 42, while empty output or output
    // starting with text gives −1.
    return parsed == std::errc() && end != answer.data() ? milliseconds : -1;
}

}
