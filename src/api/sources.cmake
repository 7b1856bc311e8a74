target_sources(velmora_core PRIVATE
  api/account_api.h api/account_api.cpp
  api/api_area.h api/api_area.cpp
  api/api_client.h api/api_client.cpp
  api/api_error.h api/api_error.cpp
  api/backend_url.h api/backend_url.cpp
  api/content_api.h api/content_api.cpp
  api/enum_names.h
  api/games_api.h api/games_api.cpp
  api/json_format_exception.h api/json_format_exception.cpp
  api/json_readers.h api/json_readers.cpp
  api/media_url.h api/media_url.cpp
  api/ordered_json.h api/ordered_json.cpp
  api/os_description.h api/os_description.cpp
  api/records/announcement.h api/records/announcement.cpp
  api/records/announcement_kind.h
  api/records/built_in_help_content.cpp
  api/records/console_allocation.h api/records/console_allocation.cpp
  api/records/device.h api/records/device.cpp
  api/records/device_info.h api/records/device_info.cpp
  api/records/faq_item.h api/records/faq_item.cpp
  api/records/game.h api/records/game.cpp
  api/records/game_capture.h
  api/records/game_quality.h
  api/records/header_range.h api/records/header_range.cpp
  api/records/help_content.h api/records/help_content.cpp
  api/records/lease_request.h api/records/lease_request.cpp
  api/records/lease_text_check.h api/records/lease_text_check.cpp
  api/records/login_result.h api/records/login_result.cpp
  api/records/message_sender.h
  api/records/new_ticket.h api/records/new_ticket.cpp
  api/records/node_role.h
  api/records/obfuscation_params.h api/records/obfuscation_params.cpp
  api/records/otp_challenge.h api/records/otp_challenge.cpp
  api/records/ping_method.h
  api/records/ping_target.h api/records/ping_target.cpp
  api/records/play_session.h api/records/play_session.cpp
  api/records/profile.h api/records/profile.cpp
  api/records/release.h api/records/release.cpp
  api/records/server_load.h
  api/records/server_node.h api/records/server_node.cpp
  api/records/social_links.h api/records/social_links.cpp
  api/records/subscription.h api/records/subscription.cpp
  api/records/support_message.h api/records/support_message.cpp
  api/records/support_ticket.h api/records/support_ticket.cpp
  api/records/ticket_list.h api/records/ticket_list.cpp
  api/records/ticket_status.h
  api/records/ticket_thread.h api/records/ticket_thread.cpp
  api/records/tunnel_key_pair.h
  api/records/tunnel_lease.h api/records/tunnel_lease.cpp
  api/records/user_status.h
  api/response_format_error.h
  api/sessions_api.h api/sessions_api.cpp
  api/support_api.h api/support_api.cpp
  api/support_checks.h api/support_checks.cpp
  api/transport_error.h
  api/user_error_text.h api/user_error_text.cpp
  api/tunnel_api.h api/tunnel_api.cpp
  api/tunnel_backend.h api/tunnel_backend.cpp
  api/tunnel_keys.h api/tunnel_keys.cpp
)
