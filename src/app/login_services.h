#pragma once
#include <memory>

namespace velmora {
class SessionReporter;
class GamesApi;
class SupportApi;
class ContentApi;
class ConnectionController;

// The objects that exist exactly while a session token is held; the root builds them for a
// token and closes them at logout, at revocation and when they are rebuilt.
struct LoginServices
{
    LoginServices();
    ~LoginServices();
    LoginServices(LoginServices&&) noexcept;
    LoginServices& operator=(LoginServices&&) noexcept;

    std::unique_ptr<SessionReporter> reporter;
    std::unique_ptr<ConnectionController> connection;
    std::unique_ptr<GamesApi> games;
    std::unique_ptr<SupportApi> support;
    std::unique_ptr<ContentApi> content;
};

}
