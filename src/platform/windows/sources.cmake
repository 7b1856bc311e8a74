target_sources(velmora_core PRIVATE
  platform/app_data_dir.h
  platform/control_channel.h
  platform/data_protection.h
  platform/default_gateway.h platform/windows/default_gateway_windows.cpp
  platform/elevation.h
  platform/engine_library.h
  platform/ping_arguments.h platform/windows/ping_arguments_windows.cpp
  platform/service_control.h
  platform/service_control.cpp
  platform/udp_socket.h
  platform/windows/app_data_dir_windows.cpp
  platform/private_files.h
  platform/readiness_set.h
  platform/windows/private_files_windows.cpp
  platform/windows/control_channel_windows.cpp
  platform/windows/data_protection_windows.cpp
  platform/windows/elevation_windows.cpp
  platform/windows/engine_library_windows.cpp
  platform/windows/windows_service_control.cpp
  platform/windows/windows_service_control.h
  platform/os_version.h platform/windows/os_version_windows.cpp
  platform/memory_release.h platform/windows/memory_release_windows.cpp
  platform/package_info.h platform/windows/package_info_windows.cpp
  platform/reduced_motion.h platform/windows/reduced_motion_windows.cpp
  platform/windows/readiness_set_windows.cpp
  platform/windows/udp_socket_windows.cpp
)
target_link_libraries(velmora_core PUBLIC crypt32 advapi32 ws2_32 version user32)
