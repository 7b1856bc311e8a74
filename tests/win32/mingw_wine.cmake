# Linux: the Win32 layer's tests built with mingw-w64 and run under Wine, and the syntax
# check of the whole Windows build. Both build only when their tests run (targets outside
# "all"), so the Linux build itself never compiles Windows code.
find_program(MINGW_CXX x86_64-w64-mingw32-g++-posix x86_64-w64-mingw32-g++)
find_program(MINGW_WINDRES x86_64-w64-mingw32-windres)
find_program(MINGW_AR x86_64-w64-mingw32-ar)
find_program(WINE64 wine64 HINTS /usr/lib/wine)

if(NOT MINGW_CXX OR NOT MINGW_WINDRES OR NOT MINGW_AR OR NOT WINE64)
  # Missing tools fail the run rather than pass it unseen.
  add_test(NAME win32_tools COMMAND sh -c
           "echo 'mingw-w64 or wine64 is missing: run scripts/install-deps.sh and configure again'; exit 1")
  set_tests_properties(win32_tools PROPERTIES LABELS unit)
  return()
endif()

set(out_dir ${CMAKE_CURRENT_BINARY_DIR}/bin)
file(MAKE_DIRECTORY ${out_dir})
set(layer_flags -std=c++20 -O1 -Wall -Wextra -Werror -DUNICODE -D_UNICODE -static
                -I${src_dir} -I${CMAKE_CURRENT_SOURCE_DIR})
list(TRANSFORM win32_libraries PREPEND -l OUTPUT_VARIABLE link_flags)
set(layer_headers ${velmora_win32_sources} ${velmora_win32_shared_sources})
list(TRANSFORM layer_headers PREPEND ${src_dir}/)
list(FILTER layer_headers INCLUDE REGEX "\\.h$")

add_custom_command(OUTPUT ${out_dir}/velmora_test.res
  COMMAND ${MINGW_WINDRES} -O coff -i ${CMAKE_CURRENT_BINARY_DIR}/velmora_test.rc -o ${out_dir}/velmora_test.res
  DEPENDS ${CMAKE_CURRENT_BINARY_DIR}/velmora_test.rc VERBATIM)
add_custom_command(OUTPUT ${out_dir}/velmora_manifest.res
  COMMAND ${MINGW_WINDRES} -O coff -i ${CMAKE_CURRENT_BINARY_DIR}/velmora_manifest.rc -o ${out_dir}/velmora_manifest.res
  DEPENDS ${CMAKE_CURRENT_BINARY_DIR}/velmora_manifest.rc ${VELMORA_MANIFEST} VERBATIM)

# The layer compiled once into an archive that every test program links.
set(layer_objects "")
foreach(source ${layer_sources})
  get_filename_component(stem ${source} NAME_WE)
  list(APPEND layer_objects ${out_dir}/layer/${stem}.o)
endforeach()
file(MAKE_DIRECTORY ${out_dir}/layer)
set(layer_archive ${out_dir}/libvelmora_win32.a)
add_custom_command(OUTPUT ${layer_archive}
  COMMAND ${MINGW_CXX} ${layer_flags} -c ${layer_sources}
  COMMAND ${CMAKE_COMMAND} -E rm -f ${layer_archive}
  COMMAND ${MINGW_AR} rcs ${layer_archive} ${layer_objects}
  WORKING_DIRECTORY ${out_dir}/layer
  DEPENDS ${layer_sources} ${layer_headers}
  COMMENT "mingw-w64: the Win32 layer"
  VERBATIM)

set(programs ${out_dir}/stand_in_service.exe)
add_custom_command(OUTPUT ${out_dir}/stand_in_service.exe
  COMMAND ${MINGW_CXX} ${layer_flags} ${CMAKE_CURRENT_SOURCE_DIR}/stand_in_service.cpp
          -o ${out_dir}/stand_in_service.exe -lshell32 -ladvapi32
  DEPENDS stand_in_service.cpp VERBATIM)
foreach(entry ${win32_tests})
  string(REPLACE "|" ";" parts ${entry})
  list(POP_FRONT parts name)
  list(TRANSFORM parts PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/)
  set(extra "")
  set(extra_depends "")
  if(name STREQUAL "system_text_test")
    list(TRANSFORM version_definitions PREPEND -D OUTPUT_VARIABLE extra)
    list(APPEND extra ${out_dir}/velmora_test.res ${out_dir}/velmora_manifest.res)
    set(extra_depends ${out_dir}/velmora_test.res ${out_dir}/velmora_manifest.res)
  endif()
  add_custom_command(OUTPUT ${out_dir}/${name}.exe
    COMMAND ${MINGW_CXX} ${layer_flags} ${extra} ${parts} ${layer_archive} -o ${out_dir}/${name}.exe ${link_flags}
    DEPENDS ${parts} ${layer_archive} ${layer_headers} win32_check.h ${extra_depends}
    COMMENT "mingw-w64: ${name}.exe"
    VERBATIM)
  list(APPEND programs ${out_dir}/${name}.exe)
endforeach()
add_custom_target(velmora_win32_tests DEPENDS ${programs})

# One Wine prefix for these tests, made once without prompts (no Mono or Gecko).
set(wine_prefix ${CMAKE_CURRENT_BINARY_DIR}/wineprefix)
set(wine_env WINEPREFIX=${wine_prefix} WINEDEBUG=-all WINEARCH=win64 "WINEDLLOVERRIDES=mscoree,mshtml=")
add_test(NAME win32_build COMMAND ${CMAKE_COMMAND} --build ${CMAKE_BINARY_DIR} --target velmora_win32_tests)
add_test(NAME win32_wine_prefix COMMAND ${CMAKE_COMMAND} -E env ${wine_env}
         ${CMAKE_CURRENT_SOURCE_DIR}/wine_prefix.sh ${WINE64} ${wine_prefix})
set_tests_properties(win32_build PROPERTIES LABELS unit TIMEOUT 600 FIXTURES_SETUP win32_programs RESOURCE_LOCK build_tree
                     COST 500)
set_tests_properties(win32_wine_prefix PROPERTIES LABELS unit TIMEOUT 300 FIXTURES_SETUP wine_prefix RESOURCE_LOCK wine_prefix)
foreach(entry ${win32_tests})
  string(REPLACE "|" ";" parts ${entry})
  list(GET parts 0 name)
  add_test(NAME win32_${name} COMMAND ${CMAKE_COMMAND} -E env ${wine_env} ${WINE64} ${out_dir}/${name}.exe)
  # One prefix, one wineserver: the programs take turns.
  set_tests_properties(win32_${name} PROPERTIES LABELS unit TIMEOUT 180
    FIXTURES_REQUIRED "win32_programs;wine_prefix" RESOURCE_LOCK wine_prefix
    FAIL_REGULAR_EXPRESSION "FAIL ")
endforeach()
set_tests_properties(win32_service_control_test PROPERTIES LABELS integration)

include(${CMAKE_CURRENT_SOURCE_DIR}/windows_syntax.cmake)
