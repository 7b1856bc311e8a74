#pragma once
// A small check harness for the Win32 layer's tests: plain C++, so the programs build with
// mingw-w64 and run under Wine without Qt. Each program lists what ran, what the system
// lacked, and ends non-zero when a check failed.
#include <cstdio>
#include <functional>
#include <string>
#include <type_traits>
#include <vector>

namespace win32check {

struct Case
{
    const char* name;
    std::function<void()> run;
};

inline int& failures()
{
    static int count = 0;
    return count;
}

inline void fail(const char* file, int line, const std::string& what)
{
    ++failures();
    std::printf("  FAIL %s:%d: %s\n", file, line, what.c_str());
    std::fflush(stdout);
}

// What the system under the test lacks; the test goes on with the rest.
inline void lacks(const std::string& what)
{
    std::printf("  LACKS %s\n", what.c_str());
    std::fflush(stdout);
}

inline int runAll(const char* program, const std::vector<Case>& cases)
{
    for (const Case& c : cases) {
        const int before = failures();
        std::printf("RUN  %s.%s\n", program, c.name);
        std::fflush(stdout);
        c.run();
        std::printf("%s %s.%s\n", failures() == before ? "PASS" : "FAIL", program, c.name);
        std::fflush(stdout);
    }
    std::printf("%s: %d case(s), %d failed check(s)\n", program, int(cases.size()), failures());
    return failures() == 0 ? 0 : 1;
}

}

#define CHECK(condition) \
    do { \
        if (!(condition)) \
            win32check::fail(__FILE__, __LINE__, #condition); \
    } while (false)

#define CHECK_EQ(actual, expected) \
    do { \
        const auto& checkActual = (actual); \
        const auto& checkExpected = (expected); \
        if (!(checkActual == checkExpected)) \
            win32check::fail(__FILE__, __LINE__, std::string(#actual " == " #expected " (got ") \
                                                     + win32check::describe(checkActual) + ", expected " \
                                                     + win32check::describe(checkExpected) + ")"); \
    } while (false)

namespace win32check {

inline std::string describe(const std::string& value)
{
    return "\"" + value + "\"";
}

inline std::string describe(const char* value)
{
    return "\"" + std::string(value) + "\"";
}

template <typename T>
std::string describe(const T& value)
{
    if constexpr (std::is_enum_v<T>)
        return std::to_string(static_cast<long long>(value));
    else if constexpr (std::is_arithmetic_v<T>)
        return std::to_string(value);
    else
        return "(value)";
}

}
