target_sources(velmora_core PRIVATE
  ui/about_page.h ui/about_page.cpp
  ui/account_section.h ui/account_section.cpp
  ui/account_view.h ui/account_view.cpp
  ui/code_boxes.h ui/code_boxes.cpp
  ui/connect_orb_model.h ui/connect_orb_model.cpp
  ui/connect_orb_ring.h ui/connect_orb_ring.cpp
  ui/connect_orb_rules.h ui/connect_orb_rules.cpp
  ui/game_card_model.h ui/game_card_model.cpp
  ui/home_screen_model.h ui/home_screen_model.cpp
  ui/game_cover_item.h ui/game_cover_item.cpp
  ui/games_page_model.h ui/games_page_model.cpp
  ui/latency_chart_item.h ui/latency_chart_item.cpp
  ui/latency_chart_model.h ui/latency_chart_model.cpp
  ui/latency_chart_scale.h ui/latency_chart_scale.cpp
  ui/login_model.h ui/login_model.cpp
  ui/motion_preference.h ui/motion_preference.cpp
  ui/qml_milliseconds.h
  ui/link_opener.h ui/link_opener.cpp
  ui/route_row_model.h ui/route_row_model.cpp
  ui/route_trial_sheet.h ui/route_trial_sheet.cpp
  ui/server_card_model.h ui/server_card_model.cpp
  ui/server_look.h ui/server_look.cpp
  ui/version_text.h ui/version_text.cpp
  ui/console/console_screen_model.h ui/console/console_screen_model.cpp
  ui/console/console_screen_rules.h ui/console/console_screen_rules.cpp
  ui/console/console_screen_source.h
  ui/console/console_screen_state.h
  ui/console/console_sharing_source.h ui/console/console_sharing_source.cpp
  ui/support/faq_list_model.h ui/support/faq_list_model.cpp
  ui/support/help_page_model.h ui/support/help_page_model.cpp
  ui/support/new_ticket_form.h ui/support/new_ticket_form.cpp
  ui/support/support_failure.h ui/support/support_failure.cpp
  ui/support/support_panel.h ui/support/support_panel.cpp
  ui/support/support_sources.h ui/support/support_sources.cpp
  ui/support/support_texts.h
  ui/support/support_time_text.h ui/support/support_time_text.cpp
  ui/support/support_views.h ui/support/support_views.cpp
  ui/support/thread_composer.h ui/support/thread_composer.cpp
)
# The console and support screens' classes sit in folders of their own; the QML type
# registration includes headers by their bare names.
target_include_directories(velmora_core PRIVATE ${CMAKE_CURRENT_LIST_DIR}/console ${CMAKE_CURRENT_LIST_DIR}/support)
include(ui/qml/sources.cmake)
