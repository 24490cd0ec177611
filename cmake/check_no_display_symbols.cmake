# Fails when a static library refers to an X11, GLX or GL function: the core library must link and
# run on a machine without a display. Run as a test:
#   cmake -DNM=<nm> -DLIBRARY=<path of the .a> -P check_no_display_symbols.cmake
# Every object file of the library with such an undefined symbol is named with the symbol.
if(NOT NM OR NOT LIBRARY)
  message(FATAL_ERROR "usage: cmake -DNM=<nm> -DLIBRARY=<library.a> -P ${CMAKE_CURRENT_LIST_FILE}")
endif()
execute_process(COMMAND ${NM} --undefined-only ${LIBRARY}
  OUTPUT_VARIABLE symbols ERROR_VARIABLE errors RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${NM} could not read ${LIBRARY}: ${errors}")
endif()

string(REPLACE "\n" ";" lines "${symbols}")
set(object "")
set(found "")
foreach(line IN LISTS lines)
  if(line MATCHES "^(.+\\.o):$")
    set(object "${CMAKE_MATCH_1}")
  elseif(line MATCHES "^ *U (X[A-Z][A-Za-z0-9_]*|glX[A-Za-z0-9_]+|gl[A-Z][A-Za-z0-9_]*)$")
    string(APPEND found "  ${object}: ${CMAKE_MATCH_1}\n")
  endif()
endforeach()
if(found)
  message(FATAL_ERROR "${LIBRARY} refers to display symbols:\n${found}")
endif()
message(STATUS "${LIBRARY}: no X11, GLX or GL symbol")
