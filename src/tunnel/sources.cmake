target_sources(velmora_core PRIVATE
  tunnel/command_request.h tunnel/command_request.cpp
  tunnel/command_result.h
  tunnel/command_runner.h tunnel/command_runner.cpp
  tunnel/connection_log.h tunnel/connection_log.cpp
  tunnel/ps_quote.h tunnel/ps_quote.cpp
  tunnel/tunnel_config.h tunnel/tunnel_config.cpp
  tunnel/tunnel_config_writer.h tunnel/tunnel_config_writer.cpp
  tunnel/lease_note.h tunnel/lease_note.cpp
  tunnel/tunnel_logging.h tunnel/tunnel_logging.cpp
)
target_sources(velmora_core PRIVATE
  tunnel/uapi_client.h tunnel/uapi_client.cpp
  tunnel/uapi_exchange.h tunnel/uapi_exchange.cpp
  tunnel/uapi_reply_reader.h tunnel/uapi_reply_reader.cpp
  tunnel/uapi_status.h
)
target_sources(velmora_core PRIVATE
  tunnel/engine_files.h tunnel/engine_files.cpp
  tunnel/engine_probe.h tunnel/engine_probe.cpp
  tunnel/engine_service.h tunnel/engine_service.cpp
  tunnel/tunnel_setup_error.h tunnel/tunnel_setup_error.cpp
)

# The expected digests of the engine files that ship beside the executable, taken from the
# files of this build.
set(engine_digests_cpp ${CMAKE_CURRENT_BINARY_DIR}/generated/engine_digests.cpp)
if(WIN32)
  # A release without the engine files would ship without their digests and accept any
  # engine, so the configure stops here instead.
  set(VELMORA_ENGINE_FILES_DIR "" CACHE PATH "Folder holding the VelmoraEngine.dll and wintun.dll that ship with this build")
  set(engine_names VelmoraEngine.dll wintun.dll)
  set(engine_files ${VELMORA_ENGINE_FILES_DIR}/VelmoraEngine.dll ${VELMORA_ENGINE_FILES_DIR}/wintun.dll)
  if(VELMORA_ENGINE_FILES_DIR STREQUAL "")
    message(FATAL_ERROR "Set VELMORA_ENGINE_FILES_DIR to the folder with VelmoraEngine.dll and wintun.dll (see docs/windows-build.md)")
  endif()
  foreach(engine_file ${engine_files})
    if(NOT EXISTS ${engine_file})
      message(FATAL_ERROR "${engine_file} is missing: the build takes the engine digests from it")
    endif()
  endforeach()
  set(engine_depends ${engine_files})
else()
  set(engine_names libVelmoraEngine.so)
  set(engine_files $<TARGET_FILE:VelmoraEngine>)
  set(engine_depends VelmoraEngine)
endif()
add_custom_command(OUTPUT ${engine_digests_cpp}
  COMMAND ${CMAKE_COMMAND} "-DNAMES=${engine_names}" "-DFILES=${engine_files}" -DOUTPUT=${engine_digests_cpp}
          -P ${CMAKE_SOURCE_DIR}/cmake/write_engine_digests.cmake
  DEPENDS ${engine_depends} ${CMAKE_SOURCE_DIR}/cmake/write_engine_digests.cmake
  COMMENT "Digests of the engine files"
  VERBATIM)
target_sources(velmora_core PRIVATE ${engine_digests_cpp})
