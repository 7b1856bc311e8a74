target_sources(velmora_core PRIVATE
  platform/app_data_dir.h
  platform/data_protection.h
  platform/linux/app_data_dir_linux.cpp
  platform/private_files.h
  platform/linux/private_files_linux.cpp
  platform/linux/data_protection_linux.h platform/linux/data_protection_linux.cpp
)
