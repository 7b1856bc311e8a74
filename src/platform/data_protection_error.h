#pragma once
#include <stdexcept>
#include <string>

namespace velmora::platform {

// A failed protection call, with the system's own error code.
class DataProtectionError : public std::runtime_error
{
public:
    explicit DataProtectionError(unsigned long code)
        : std::runtime_error("data protection failed: " + std::to_string(code)), m_code(code) {}
    unsigned long code() const { return m_code; }
private:
    unsigned long m_code;
};

}
