cmake_minimum_required(VERSION 3.25)
# cmake -DBINARY=<program> -P check_no_display_libraries.cmake: fails when ldd lists SDL, a GL
# library or the font libraries among the program's shared libraries.
execute_process(COMMAND ldd ${BINARY} OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "ldd ${BINARY} failed: ${err}")
endif()
string(REGEX MATCHALL "lib(SDL2|GL|GLX|EGL|OpenGL|epoxy|freetype|fontconfig)[^ \t\n]*" found "${out}")
if(found)
  list(REMOVE_DUPLICATES found)
  message(FATAL_ERROR "${BINARY} links ${found}")
endif()
message(STATUS "${BINARY}: no SDL, GL or font library")
