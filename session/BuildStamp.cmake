# Writes the build stamp header: the source tree's short commit id and the time it was taken.
# The file is rewritten only when the commit changes, so an unchanged tree rebuilds nothing.
# Inputs: SOURCE_DIR, OUTPUT.
set(commit "")
find_program(GIT_PROGRAM git)
if(GIT_PROGRAM)
  execute_process(
    COMMAND ${GIT_PROGRAM} -c core.fsmonitor=false --no-optional-locks -C ${SOURCE_DIR}
            rev-parse --short=12 HEAD
    OUTPUT_VARIABLE commit ERROR_QUIET RESULT_VARIABLE result TIMEOUT 10
    OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT result EQUAL 0 OR NOT commit MATCHES "^[0-9a-f]+$")
    set(commit "")
  endif()
endif()
set(old "")
if(EXISTS ${OUTPUT})
  file(READ ${OUTPUT} old)
endif()
if(NOT old MATCHES "HV_BUILD_COMMIT \"${commit}\"" OR old STREQUAL "")
  if(commit STREQUAL "")
    set(stamp "")
  else()
    string(TIMESTAMP stamp "%Y-%m-%dT%H:%M:%SZ" UTC)
  endif()
  file(WRITE ${OUTPUT} "#pragma once\n// Generated at build time; do not edit.\n#define HV_BUILD_COMMIT \"${commit}\"\n#define HV_BUILD_TIME_UTC \"${stamp}\"\n")
endif()
