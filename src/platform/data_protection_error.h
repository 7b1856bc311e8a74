#pragma once
#include <stdexcept>
#include <string>

namespace velmora::platform {

// A failed protection call, with the system's own error code. `keyUnreadable` says the
// user's key exists but could not be read just now (a file error, not a wrong key): what
// was sealed may well open later, so it must not be thrown away.
class DataProtectionError : public std::runtime_error
{
public:
    explicit DataProtectionError(unsigned long code, bool keyUnreadable = false)
        : std::runtime_error("data protection failed: " + std::to_string(code)), m_code(code),
          m_keyUnreadable(keyUnreadable) {}
    unsigned long code() const { return m_code; }
    bool keyUnreadable() const { return m_keyUnreadable; }
private:
    unsigned long m_code;
    bool m_keyUnreadable;
};

}
