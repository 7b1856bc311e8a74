# Writes the table of expected engine digests: NAMES and FILES are parallel lists; a file
# that is not there gets an empty digest (not checked). Rewrites OUTPUT only on a change,
# so an unchanged engine does not rebuild the client.
set(rows "")
foreach(name file IN ZIP_LISTS NAMES FILES)
  set(digest "")
  if(EXISTS "${file}")
    file(SHA256 "${file}" digest)
  endif()
  string(APPEND rows "        {QStringLiteral(\"${name}\"), QStringLiteral(\"${digest}\")},\n")
endforeach()
set(text "// Generated at build time from the engine files of this build.
#include \"tunnel/engine_files.h\"

namespace velmora {

const QList<EngineDigest>& expectedEngineDigests()
{
    static const QList<EngineDigest> table = {
${rows}    };
    return table;
}

}
")
set(old "")
if(EXISTS "${OUTPUT}")
  file(READ "${OUTPUT}" old)
endif()
if(NOT old STREQUAL text)
  file(WRITE "${OUTPUT}" "${text}")
endif()
