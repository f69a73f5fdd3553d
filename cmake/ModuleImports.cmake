# cmake -DNM=... -DMODULE=... -DLIBRARIES=a|b -DDYNAMIC_LIST=... -DUNDEFINED=... -P ModuleImports.cmake
# Writes what a loadable module takes from the program that loads it: every symbol the module
# leaves undefined that neither the C/C++ runtime (versioned names) nor the listed libraries
# provide. DYNAMIC_LIST (ld --dynamic-list) makes the program export exactly those; UNDEFINED (an
# ld response file of --undefined=) makes the program link them in even where it calls none itself,
# so the module always finds them.
cmake_minimum_required(VERSION 3.22)
execute_process(COMMAND ${NM} -D --undefined-only --format=posix ${MODULE}
                OUTPUT_VARIABLE _wanted RESULT_VARIABLE _rc)
if(NOT _rc EQUAL 0)
  message(FATAL_ERROR "${NM} could not read ${MODULE}")
endif()
string(REPLACE "|" ";" _libraries "${LIBRARIES}")
foreach(_library IN LISTS _libraries)
  if(_library MATCHES "\\.so")
    execute_process(COMMAND ${NM} -D --defined-only --format=posix ${_library} OUTPUT_VARIABLE _defined)
    string(REGEX MATCHALL "(^|\n)[^ @\n]+" _names "${_defined}")
    foreach(_name IN LISTS _names)
      string(STRIP "${_name}" _name)
      set(_provided_${_name} 1)
    endforeach()
  endif()
endforeach()

set(_list "{\n")
set(_undefined "")
string(REPLACE "\n" ";" _lines "${_wanted}")
foreach(_line IN LISTS _lines)
  # "name U" for a strong undefined name; weak ones, versioned ones and the compiler's own
  # (sanitizer hooks and the like, "__...") come from elsewhere.
  if(NOT _line MATCHES "^([^ @]+) U")
    continue()
  endif()
  set(_name ${CMAKE_MATCH_1})
  if(_name MATCHES "^__" OR DEFINED _provided_${_name})
    continue()
  endif()
  string(APPEND _list "  ${_name};\n")
  string(APPEND _undefined "--undefined=${_name}\n")
endforeach()
string(APPEND _list "};\n")
file(WRITE ${DYNAMIC_LIST} "${_list}")
file(WRITE ${UNDEFINED} "${_undefined}")
