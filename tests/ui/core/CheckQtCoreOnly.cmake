# Fails when the program named by PROGRAM needs Qt Widgets or Qt Gui: the window core is Qt Core
# only.
execute_process(COMMAND ldd ${PROGRAM} OUTPUT_VARIABLE libraries RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "ldd failed on ${PROGRAM}")
endif()
if(NOT libraries MATCHES "libQt6Core")
  message(FATAL_ERROR "ldd output does not list Qt Core; the check cannot judge it")
endif()
foreach(module Widgets Gui)
  if(libraries MATCHES "libQt6${module}")
    message(FATAL_ERROR "${PROGRAM} links Qt ${module}")
  endif()
endforeach()
