target_sources(velmora_core PRIVATE
  ui/app_fonts.h ui/app_fonts.cpp
  ui/code_boxes.h ui/code_boxes.cpp
  ui/login_model.h ui/login_model.cpp
  ui/persian_format.h ui/persian_format.cpp
  ui/phone_format.h ui/phone_format.cpp
)
include(ui/qml/sources.cmake)
