/*
 * Looks for the dnsperf executable at two fixed paths and runs it through popen with a shell
 * command line. It reads the summary by matching label text line by line. A run counts only when
 * "Queries sent" and "Queries per second" were both read and the process exited with 0.
 * machineLoad reads the first field of /proc/loadavg.
 */
#include "dnsperf_load.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sys/wait.h>
#include <unistd.h>

namespace {

const char* program()
{
    for (const char* path : {"/usr/bin/dnsperf", "/usr/local/bin/dnsperf"}) {
        if (::access(path, X_OK) == 0)
            return path;
    }
    return nullptr;
}

// The number after "label" in the line, when the line holds it.
bool numberAfter(const char* line, const char* label, double* value)
{
    const char* at = std::strstr(line, label);
    if (!at)
        return false;
    char* end = nullptr;
    // strtod skips the blanks after the label, so "Queries sent: 1200" gives 1200.
    const double read = std::strtod(at + std::strlen(label), &end);
    // If end has not moved, there was no number after the label.
    if (end == at + std::strlen(label))
        return false;
    *value = read;
    return true;
}

}

bool haveDnsperf()
{
    return program() != nullptr;
}

DnsperfFigures runDnsperf(std::uint16_t port, const std::string& dataFile, const DnsperfLoad& load)
{
    DnsperfFigures figures;
    const char* dnsperf = program();
    if (!dnsperf) {
        figures.problem = "dnsperf not found";
        return figures;
    }
    char command[1024];
    // The data file path is single-quoted for the shell. 2>&1 merges stderr into the pipe, so
    // dnsperf's error lines are read too.
    std::snprintf(command, sizeof command, "%s -s 127.0.0.1 -p %u -d '%s' -c %d -q %d -l %d -t %d 2>&1", dnsperf,
                  unsigned(port), dataFile.c_str(), load.clients, load.outstanding, load.seconds, load.timeoutSeconds);
    FILE* output = ::popen(command, "r");
    if (!output) {
        figures.problem = "dnsperf did not start";
        return figures;
    }
    char line[512];
    bool sawSent = false, sawRate = false;
    while (std::fgets(line, sizeof line, output)) {
        double value = 0;
        if (numberAfter(line, "Queries sent:", &value)) {
            figures.sent = long(value);
            sawSent = true;
        } else if (numberAfter(line, "Queries completed:", &value)) {
            figures.completed = long(value);
        } else if (numberAfter(line, "Queries lost:", &value)) {
            figures.lost = long(value);
        } else if (numberAfter(line, "Queries per second:", &value)) {
            figures.queriesPerSecond = value;
            sawRate = true;
        } else if (numberAfter(line, "Average Latency (s):", &value)) {
            figures.averageLatencyMicros = value * 1e6;
        } else if (std::strstr(line, "Error") || std::strstr(line, "error")) {
            // Any line mentioning an error is appended to problem with its newline, one after
            // another.
            figures.problem += line;
        }
    }
    const int status = ::pclose(output);
    figures.ran = sawSent && sawRate && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    if (!figures.ran && figures.problem.empty())
        figures.problem = "dnsperf gave no summary";
    return figures;
}

double machineLoad()
{
    std::ifstream file("/proc/loadavg");
    double load = 0;
    // If the file cannot be read, the load stays 0.
    file >> load;
    return load;
}
