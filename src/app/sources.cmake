target_sources(velmora_core PRIVATE
  app/app_root.h app/app_root.cpp
  app/close_sequence.h app/close_sequence.cpp
  app/device_fingerprint.h app/device_fingerprint.cpp
  app/engine_service_host.h app/engine_service_host.cpp
  app/exit_cleanup.h app/exit_cleanup.cpp
  app/log_line.h app/log_line.cpp app/log_text.h
  app/login_services.h app/login_services.cpp
  app/main_shell_state.h app/main_shell_state.cpp
  app/memory_relief.h app/memory_relief.cpp
  app/notices.h app/notices.cpp
  app/session_reporter.h app/session_reporter.cpp
  app/single_instance.h app/single_instance.cpp
  app/settings_store.h app/settings_store.cpp app/settings_store_caches.cpp
  app/store_file_writer.h app/store_file_writer.cpp
  app/shell_catalogue.h app/shell_catalogue.cpp
  app/startup_hooks.h app/startup_hooks.cpp
  app/startup_values.h app/startup_values.cpp
  app/task_group.h app/task_group.cpp
  app/logged_task.h app/logged_task.cpp
  app/token_vault.h app/token_vault.cpp
  app/toolkit_settings.h app/toolkit_settings.cpp
  app/window_activity.h app/window_activity.cpp
  app/lingering_activity_hold.h app/lingering_activity_hold.cpp
  app/window_event_bridge.h app/window_event_bridge.cpp
  app/window_options.h app/window_options.cpp
  app/announcement_look.h app/announcement_look.cpp
  app/app_fonts.h app/app_fonts.cpp
  app/game_look.h app/game_look.cpp
  app/persian_format.h app/persian_format.cpp
  app/phone_format.h app/phone_format.cpp
)
