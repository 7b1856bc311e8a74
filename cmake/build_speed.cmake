# Build time on a small machine: what a fresh `make test` spends its minutes on.
#
# Nearly every unit of the client and of its tests parses the same Qt and QCoro headers
# before its own few hundred lines, so those come precompiled: the client's library builds
# one header, the test programs share a second. Only system headers go in, so the
# precompiled file is the same in every checkout and the shared compiler cache still hits.
# ccache needs to be told that a precompiled header is fine (sloppiness, set in the
# launcher) and GCC to name it in its preprocessed output (-fpch-preprocess).
# The Windows build and its mingw-w64 syntax check take the same header first, so a file
# that forgets one of these includes builds alike everywhere. Off until a whole build and
# suite have passed with it on.
option(VELMORA_PRECOMPILE_HEADERS "Precompile the Qt headers of the client and its tests" OFF)

set(VELMORA_PCH_HEADERS
  <QByteArray> <QDateTime> <QDir> <QFile> <QHash> <QJsonArray> <QJsonDocument> <QJsonObject>
  <QList> <QLoggingCategory> <QObject> <QPointer> <QString> <QStringList> <QTimer> <QUrl>
  <QVariant> <QNetworkAccessManager> <QNetworkReply> <QQmlEngine> <QtQml/qqmlregistration.h>
  <QCoroTask> <QCoroSignal> <QCoroTimer>
  <algorithm> <chrono> <functional> <memory> <optional> <stdexcept> <vector>)
set(VELMORA_TEST_PCH_HEADERS ${VELMORA_PCH_HEADERS}
  <QTest> <QSignalSpy> <QTemporaryDir> <QElapsedTimer> <QGuiApplication> <QQuickItem> <QQuickWindow>)

# The client's library and what is built the same way (the same definitions and options).
function(velmora_precompile_headers target)
  if(VELMORA_PRECOMPILE_HEADERS)
    target_precompile_headers(${target} PRIVATE ${VELMORA_PCH_HEADERS})
  endif()
endfunction()

# A target that only carries the test programs' precompiled header; `velmora_reuse_test_pch`
# points a test program at it.
function(velmora_make_test_pch target)
  add_library(${target} OBJECT ${CMAKE_SOURCE_DIR}/cmake/pch_anchor.cpp)
  target_link_libraries(${target} PRIVATE ${ARGN})
  if(VELMORA_PRECOMPILE_HEADERS)
    target_precompile_headers(${target} PRIVATE ${VELMORA_TEST_PCH_HEADERS})
  endif()
endfunction()

function(velmora_reuse_test_pch target pch_target)
  if(VELMORA_PRECOMPILE_HEADERS)
    target_precompile_headers(${target} REUSE_FROM ${pch_target})
  endif()
endfunction()

if(VELMORA_PRECOMPILE_HEADERS AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  add_compile_options($<$<COMPILE_LANGUAGE:CXX>:-fpch-preprocess>)
endif()

# Around 150 test programs link the static client library: lld links each in a fraction of
# the time of the default linker (gold when lld is missing).
include(CheckLinkerFlag)
if(NOT WIN32 AND NOT DEFINED VELMORA_FAST_LINKER)
  check_linker_flag(CXX -fuse-ld=lld VELMORA_HAVE_LLD)
  if(VELMORA_HAVE_LLD)
    set(VELMORA_FAST_LINKER lld)
  else()
    check_linker_flag(CXX -fuse-ld=gold VELMORA_HAVE_GOLD)
    if(VELMORA_HAVE_GOLD)
      set(VELMORA_FAST_LINKER gold)
    endif()
  endif()
endif()
if(VELMORA_FAST_LINKER)
  add_link_options(-fuse-ld=${VELMORA_FAST_LINKER})
endif()
