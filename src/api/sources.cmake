target_sources(velmora_core PRIVATE
  api/api_error.h api/api_error.cpp
  api/enum_names.h
  api/json_format_exception.h api/json_format_exception.cpp
  api/json_readers.h api/json_readers.cpp
  api/ordered_json.h api/ordered_json.cpp
  api/tunnel_keys.h api/tunnel_keys.cpp
  api/records/header_range.h api/records/header_range.cpp
  api/records/lease_request.h api/records/lease_request.cpp
  api/records/lease_text_check.h api/records/lease_text_check.cpp
  api/records/obfuscation_params.h api/records/obfuscation_params.cpp
  api/records/tunnel_key_pair.h
  api/records/tunnel_lease.h api/records/tunnel_lease.cpp
)
