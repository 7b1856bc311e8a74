target_sources(velmora_core PRIVATE
  platform/app_data_dir.h
  platform/control_channel.h
  platform/data_protection.h
  platform/default_gateway.h platform/linux/route_table_gateway.h platform/linux/route_table_gateway.cpp
  platform/elevation.h
  platform/end_request_watch.h platform/linux/end_request_watch_linux.cpp
  platform/resume_watch.h platform/linux/resume_watch_linux.cpp
  platform/route_change_watch.h platform/linux/route_change_watch_linux.cpp
  platform/address_watch.h platform/linux/address_watch_linux.cpp platform/linux/route_netlink.h
  platform/engine_library.h
  platform/ping_arguments.h platform/linux/ping_arguments_linux.cpp
  platform/program_lookup.h platform/linux/program_lookup_linux.cpp
  platform/service_control.h
  platform/service_control.cpp
  platform/udp_socket.h
  platform/linux/app_data_dir_linux.cpp
  platform/private_files.h
  platform/atomic_file.h platform/linux/atomic_file_linux.cpp
  platform/data_files.h platform/linux/data_files_linux.cpp
  platform/system_program.h platform/linux/system_program_linux.cpp
  platform/linux/no_follow_folder.h platform/linux/no_follow_folder.cpp
  platform/readiness_set.h
  platform/linux/private_files_linux.cpp
  platform/linux/control_channel_linux.cpp
  platform/linux/data_protection_linux.h platform/linux/data_protection_linux.cpp
  platform/linux/elevation_linux.cpp
  platform/linux/engine_library_linux.cpp
  platform/linux/linux_service_control.cpp
  platform/linux/linux_service_control.h
  platform/os_version.h platform/linux/os_version_linux.cpp
  platform/package_info.h platform/linux/package_info_linux.cpp
  platform/reduced_motion.h platform/linux/reduced_motion_linux.cpp
  platform/linux/run_folder.cpp
  platform/linux/run_folder.h
  platform/linux/readiness_set_linux.cpp
  platform/linux/udp_socket_linux.cpp
  platform/console_output.h platform/linux/console_output_linux.cpp
  platform/memory_release.h platform/linux/memory_release_linux.cpp
  platform/graphics_hardware.h platform/linux/graphics_hardware_linux.cpp
  platform/linux/graphics_devices.h platform/linux/graphics_devices.cpp
)
# The login manager's sleep signal on the system bus.
find_package(Qt6 6.4 REQUIRED COMPONENTS DBus)
target_link_libraries(velmora_core PUBLIC Qt6::DBus)
