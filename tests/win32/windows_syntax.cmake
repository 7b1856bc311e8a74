# Every C++ source file of the Windows build (the shared code of velmora_core, the Windows
# platform files and main.cpp) compiled with mingw-w64 against the installed Qt headers,
# syntax only, warnings as errors. Each file leaves a stamp, so a run after a small change
# compiles only what that change reaches.
get_target_property(core_sources velmora_core SOURCES)
set(windows_files ${src_dir}/app/main.cpp)
foreach(file IN LISTS core_sources velmora_windows_sources velmora_win32_sources)
  if(NOT IS_ABSOLUTE ${file})
    set(file ${src_dir}/${file})
  endif()
  # Generated files (moc, QML registration, the digest table of the Linux engine) and the
  # Linux platform files are not part of what this checks.
  if(file MATCHES "\\.cpp$" AND file MATCHES "^${src_dir}/" AND NOT file MATCHES "/platform/linux/")
    list(APPEND windows_files ${file})
  endif()
endforeach()
# The Windows halves of the subsystems, which the Linux build leaves out of velmora_core.
file(GLOB subsystem_windows_files ${src_dir}/*/windows/*.cpp)
list(APPEND windows_files ${subsystem_windows_files})
list(REMOVE_DUPLICATES windows_files)

# libsodium's header alone: /usr/include itself would bring the Linux C library along.
find_path(SODIUM_HEADER_DIR sodium.h REQUIRED)
set(syntax_include ${CMAKE_CURRENT_BINARY_DIR}/syntax_include)
file(MAKE_DIRECTORY ${syntax_include})
foreach(entry sodium.h sodium)
  if(NOT EXISTS ${syntax_include}/${entry})
    file(CREATE_LINK ${SODIUM_HEADER_DIR}/${entry} ${syntax_include}/${entry} SYMBOLIC)
  endif()
endforeach()

file(GLOB subsystem_dirs LIST_DIRECTORIES true ${src_dir}/*)
list(FILTER subsystem_dirs EXCLUDE REGEX "\\.[a-z]+$")
# The headers of Qt and QCoro as system headers (their own warnings are not ours), without
# the Linux mkspec and /usr/include that some of them carry.
set(header_dirs "")
foreach(library Qt6::Core Qt6::Network Qt6::Concurrent Qt6::Gui Qt6::Qml Qt6::QmlIntegration Qt6::QmlModels
                Qt6::Quick Qt6::QuickControls2 QCoro6::Core QCoro6::Network QCoro6::Qml)
  get_target_property(dirs ${library} INTERFACE_INCLUDE_DIRECTORIES)
  if(dirs)
    list(APPEND header_dirs ${dirs})
  endif()
endforeach()
list(REMOVE_DUPLICATES header_dirs)
list(FILTER header_dirs EXCLUDE REGEX "^/usr/include/?$|/mkspecs/")
list(TRANSFORM header_dirs PREPEND -isystem OUTPUT_VARIABLE system_includes)
list(TRANSFORM subsystem_dirs PREPEND -I OUTPUT_VARIABLE own_includes)
# What Qt's own CMake files give a Windows consumer, and this build's definitions.
set(syntax_flags -std=c++20 -fsyntax-only -Wall -Werror
  -DUNICODE -D_UNICODE -DWIN32 -DWIN64 -D_WIN64 -DMINGW_HAS_SECURE_API=1
  "-D$<JOIN:$<TARGET_PROPERTY:velmora_core,COMPILE_DEFINITIONS>,$<SEMICOLON>-D>"
  -I${src_dir} ${own_includes} -I${CMAKE_BINARY_DIR}/src/velmora_core_autogen/include
  ${system_includes} -isystem${syntax_include})

# The Qt headers parsed once for all the files, as the Linux build does (same flags but the
# output; a header GCC cannot use is parsed as written, so the check stays the same).
set(syntax_pch_flags "")
set(syntax_pch_depends "")
if(VELMORA_PRECOMPILE_HEADERS)
  set(syntax_pch ${CMAKE_CURRENT_BINARY_DIR}/syntax_pch/velmora_windows_syntax.h)
  list(JOIN VELMORA_PCH_HEADERS "\n#include " pch_lines)
  file(CONFIGURE OUTPUT ${syntax_pch} CONTENT "#include ${pch_lines}\n" @ONLY)
  set(pch_build_flags ${syntax_flags})
  list(REMOVE_ITEM pch_build_flags -fsyntax-only)
  add_custom_command(OUTPUT ${syntax_pch}.gch
    COMMAND ${MINGW_CXX} ${pch_build_flags} -x c++-header ${syntax_pch} -o ${syntax_pch}.gch
    DEPENDS ${syntax_pch}
    COMMENT "mingw-w64 syntax: the Qt headers"
    COMMAND_EXPAND_LISTS VERBATIM)
  set(syntax_pch_flags -Winvalid-pch -include ${syntax_pch})
  set(syntax_pch_depends ${syntax_pch}.gch)
endif()

set(stamps "")
foreach(file ${windows_files})
  file(RELATIVE_PATH relative ${src_dir} ${file})
  set(stamp ${CMAKE_CURRENT_BINARY_DIR}/syntax/${relative}.ok)
  add_custom_command(OUTPUT ${stamp}
    COMMAND ${MINGW_CXX} ${syntax_flags} ${syntax_pch_flags} -MD -MF ${stamp}.d -MT ${stamp} ${file}
    COMMAND ${CMAKE_COMMAND} -E touch ${stamp}
    DEPENDS ${file} ${syntax_pch_depends}
    DEPFILE ${stamp}.d
    COMMENT "mingw-w64 syntax: ${relative}"
    COMMAND_EXPAND_LISTS VERBATIM)
  list(APPEND stamps ${stamp})
endforeach()
add_custom_target(velmora_windows_syntax DEPENDS ${stamps})
# The moc output of the files that include it comes from the Linux build.
add_dependencies(velmora_windows_syntax velmora_core_autogen)
list(LENGTH windows_files file_count)
message(STATUS "Windows syntax check: ${file_count} files")

set(keep_going "")
if(CMAKE_GENERATOR MATCHES "Ninja")
  set(keep_going -- -k 0) # every failing file, not just the first
endif()
add_test(NAME win32_syntax
         COMMAND ${CMAKE_COMMAND} --build ${CMAKE_BINARY_DIR} --target velmora_windows_syntax --parallel 2 ${keep_going})
# The longest test of the suite: started first, beside the others.
set_tests_properties(win32_syntax PROPERTIES LABELS unit TIMEOUT 1500 RESOURCE_LOCK build_tree COST 1000)
