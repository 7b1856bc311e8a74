# libsodium as the target Sodium::sodium: through pkg-config where there is one (Debian,
# MSYS2), else from its header and library (a vcpkg or hand-made Windows install).
find_package(PkgConfig QUIET)
if(PKG_CONFIG_FOUND)
  pkg_check_modules(SODIUM QUIET IMPORTED_TARGET libsodium)
endif()
if(TARGET PkgConfig::SODIUM)
  add_library(Sodium::sodium ALIAS PkgConfig::SODIUM)
else()
  find_path(SODIUM_INCLUDE_DIR sodium.h REQUIRED)
  find_library(SODIUM_LIBRARY NAMES sodium libsodium REQUIRED)
  add_library(Sodium::sodium UNKNOWN IMPORTED)
  set_target_properties(Sodium::sodium PROPERTIES
    IMPORTED_LOCATION ${SODIUM_LIBRARY}
    INTERFACE_INCLUDE_DIRECTORIES ${SODIUM_INCLUDE_DIR})
  # A static libsodium on Windows needs this to drop its dllimport declarations.
  if(WIN32 AND SODIUM_LIBRARY MATCHES "\\.a$|static")
    set_property(TARGET Sodium::sodium APPEND PROPERTY INTERFACE_COMPILE_DEFINITIONS SODIUM_STATIC)
  endif()
endif()
