target_sources(velmora_core PRIVATE
  platform/app_data_dir.h
  platform/linux/app_data_dir_linux.cpp
)
