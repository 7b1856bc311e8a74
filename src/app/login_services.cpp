/*
 * Special members are defined here, where every owned type is complete, as unique_ptr's destructor
 * and move assignment require.
 */
#include "app/login_services.h"

#include "api/content_api.h"
#include "api/games_api.h"
#include "api/support_api.h"
#include "app/session_reporter.h"
#include "connection/connection_controller.h"

namespace velmora {

LoginServices::LoginServices() = default;
LoginServices::~LoginServices() = default;
LoginServices::LoginServices(LoginServices&&) noexcept = default;
LoginServices& LoginServices::operator=(LoginServices&&) noexcept = default;

}
