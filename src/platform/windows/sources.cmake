# The Win32 layer: plain C++ over the Win32 API with standard strings and byte vectors at
# its boundary, no Qt, so that its tests build with mingw-w64 and run under Wine.
set(velmora_win32_sources
  platform/data_protection_error.h
  platform/readiness_set.h platform/windows/readiness_set_windows.cpp
  platform/udp_socket.h platform/windows/udp_socket_windows.cpp
  platform/windows/win32_console_text.h platform/windows/win32_console_text.cpp
  platform/windows/win32_data_protection.h platform/windows/win32_data_protection.cpp
  platform/windows/win32_graphics_adapters.h platform/windows/win32_graphics_adapters.cpp
  platform/windows/win32_os_version.h platform/windows/win32_os_version.cpp
  platform/windows/win32_pipe_exchange.h platform/windows/win32_pipe_exchange.cpp
  platform/windows/win32_service_control.h platform/windows/win32_service_control.cpp
  platform/windows/win32_text.h platform/windows/win32_text.cpp
  platform/windows/win32_plain_path.h platform/windows/win32_plain_path.cpp
  platform/windows/win32_version_resource.h platform/windows/win32_version_resource.cpp
)
# Shared code the layer uses; velmora_core has it already.
set(velmora_win32_shared_sources tunnel/uapi_reply_reader.h tunnel/uapi_reply_reader.cpp)
set(velmora_win32_libraries crypt32 advapi32 ws2_32 version dxgi)

# The platform interfaces on Windows: Qt values in, the Win32 layer or Qt itself below.
set(velmora_windows_sources
  platform/app_data_dir.h platform/windows/app_data_dir_windows.cpp
  platform/console_output.h platform/windows/console_output_windows.cpp
  platform/control_channel.h platform/windows/control_channel_windows.cpp
  platform/data_protection.h platform/windows/data_protection_windows.cpp
  platform/default_gateway.h platform/windows/default_gateway_windows.cpp
  platform/atomic_file.h platform/windows/atomic_file_windows.cpp
  platform/data_files.h platform/windows/data_files_windows.cpp platform/windows/plain_data_path.h platform/windows/plain_data_path.cpp
  platform/elevation.h platform/windows/elevation_windows.cpp
  platform/graphics_hardware.h platform/windows/graphics_hardware_windows.cpp
  platform/end_request_watch.h platform/windows/end_request_watch_windows.cpp
  platform/resume_watch.h platform/windows/resume_watch_windows.cpp
  platform/route_change_watch.h platform/windows/route_change_watch_windows.cpp
  platform/address_watch.h platform/windows/address_watch_windows.cpp
  platform/engine_library.h platform/windows/engine_library_windows.cpp
  platform/os_version.h platform/windows/os_version_windows.cpp
  platform/memory_release.h platform/windows/memory_release_windows.cpp
  platform/package_info.h platform/windows/package_info_windows.cpp
  platform/ping_arguments.h platform/windows/ping_arguments_windows.cpp
  platform/program_lookup.h platform/windows/program_lookup_windows.cpp
  platform/private_files.h platform/windows/private_files_windows.cpp
  platform/system_program.h platform/windows/system_program_windows.cpp
  platform/reduced_motion.h platform/windows/reduced_motion_windows.cpp
  platform/service_control.h platform/service_control.cpp
  platform/windows/windows_service_control.h platform/windows/windows_service_control.cpp
)
set(velmora_windows_libraries user32 iphlpapi)
