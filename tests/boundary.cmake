# SPDX-License-Identifier: MIT

# The program sees its platform only through the layer: a source of a program
# folder includes the C++ standard library, other program folders'
# headers, and win16/win16.h or win16/resource.h, nothing else.  A Qt or
# system header, or a private header of the layer, there would tie the
# program to one platform without anybody noticing.
#
# Run as: cmake -DSOURCE_DIR=<top of the tree> -P boundary.cmake
cmake_minimum_required(VERSION 3.25)
set(program_folders schedule watch shell dialogs signal resources)
set(layer_headers "win16/win16.h" "win16/resource.h")

set(offences "")
foreach(folder IN LISTS program_folders)
  file(GLOB sources ${SOURCE_DIR}/${folder}/*.cpp ${SOURCE_DIR}/${folder}/*.h)
  foreach(source IN LISTS sources)
    file(STRINGS ${source} includes REGEX "^[ \t]*#[ \t]*include")
    file(RELATIVE_PATH name ${SOURCE_DIR} ${source})
    foreach(line IN LISTS includes)
      if(line MATCHES "<([^>]*)>")
        # The standard library's headers have bare lower-case names
        # (<cstring>, <ctime>); Qt's start with a capital, the system's end in .h.
        if(NOT CMAKE_MATCH_1 MATCHES "^[a-z_]+$")
          list(APPEND offences "${name}: ${line}")
        endif()
      elseif(line MATCHES "\"([^\"]*)\"")
        set(header ${CMAKE_MATCH_1})
        string(REGEX MATCH "^[^/]+" top "${header}")
        if(header IN_LIST layer_headers)
        elseif(top IN_LIST program_folders AND EXISTS ${SOURCE_DIR}/${header})
        else()
          list(APPEND offences "${name}: ${line}")
        endif()
      endif()
    endforeach()
  endforeach()
endforeach()

if(offences)
  list(JOIN offences "\n  " text)
  message(FATAL_ERROR "The program reaches past the layer:\n  ${text}")
endif()
message(STATUS "The program includes only the standard library, its own headers and the layer's.")
