#pragma once
#include "ipv4.h"

#include <memory>
#include <string>

namespace velmora::engine {

// The tunnel's network interface: a TUN device with the configured address, prefix and
// MTU, brought up. It lives exactly as long as this object: closing the device removes
// the interface, so a crashed engine leaves nothing behind either.
class TunInterface
{
public:
    static std::unique_ptr<TunInterface> create(const std::string& name, const Ipv4Prefix& address, int mtu, std::string& error);
    ~TunInterface();

    TunInterface(const TunInterface&) = delete;
    TunInterface& operator=(const TunInterface&) = delete;

    int fd() const { return m_fd; }
    const std::string& name() const { return m_name; }

private:
    TunInterface(int fd, std::string name) : m_fd(fd), m_name(std::move(name)) {}

    int m_fd;
    std::string m_name;
};

}
