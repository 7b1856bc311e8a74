target_sources(velmora_core PRIVATE
  ui/about_page.h ui/about_page.cpp
  ui/account_section.h ui/account_section.cpp
  ui/account_view.h ui/account_view.cpp
  ui/app_fonts.h ui/app_fonts.cpp
  ui/code_boxes.h ui/code_boxes.cpp
  ui/announcement_look.h ui/announcement_look.cpp
  ui/game_card_model.h ui/game_card_model.cpp
  ui/game_cover_item.h ui/game_cover_item.cpp
  ui/game_look.h ui/game_look.cpp
  ui/games_page_model.h ui/games_page_model.cpp
  ui/login_model.h ui/login_model.cpp
  ui/persian_format.h ui/persian_format.cpp
  ui/link_opener.h ui/link_opener.cpp
  ui/phone_format.h ui/phone_format.cpp
  ui/version_text.h ui/version_text.cpp
)
include(ui/qml/sources.cmake)
