target_sources(velmora_core PRIVATE
  connection/cancel_token.h connection/cancel_token.cpp
)
