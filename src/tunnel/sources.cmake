target_sources(velmora_core PRIVATE
  tunnel/command_request.h tunnel/command_request.cpp
  tunnel/command_result.h
  tunnel/command_runner.h tunnel/command_runner.cpp
  tunnel/connection_log.h tunnel/connection_log.cpp
  tunnel/ps_quote.h tunnel/ps_quote.cpp
  tunnel/tunnel_config.h tunnel/tunnel_config.cpp
  tunnel/tunnel_config_writer.h tunnel/tunnel_config_writer.cpp
  tunnel/tunnel_logging.h tunnel/tunnel_logging.cpp
)
target_sources(velmora_core PRIVATE
  tunnel/uapi_client.h tunnel/uapi_client.cpp
  tunnel/uapi_exchange.h tunnel/uapi_exchange.cpp
  tunnel/uapi_reply_reader.h tunnel/uapi_reply_reader.cpp
  tunnel/uapi_status.h
)
