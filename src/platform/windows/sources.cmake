target_sources(velmora_core PRIVATE
  platform/app_data_dir.h
  platform/windows/app_data_dir_windows.cpp
)
