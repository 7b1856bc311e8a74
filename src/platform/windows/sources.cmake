target_sources(velmora_core PRIVATE
  platform/app_data_dir.h
  platform/data_protection.h
  platform/windows/app_data_dir_windows.cpp
  platform/private_files.h
  platform/windows/private_files_windows.cpp
  platform/windows/data_protection_windows.cpp
)
target_link_libraries(velmora_core PUBLIC crypt32 advapi32)
