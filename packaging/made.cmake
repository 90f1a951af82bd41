# SPDX-License-Identifier: MIT

# Run at install time: makes one file from its template, with the menu
# entry's command (the installed program's full path) in place of
# @DAWNCALL_EXEC@, and installs it.  Set by the caller: template, name
# (of the file made), folder (where it is made), destination (below the
# prefix) and type.

set(DAWNCALL_PREFIX "${CMAKE_INSTALL_PREFIX}")
# The menu entry must name the program wherever it is started from.
if(NOT IS_ABSOLUTE "${DAWNCALL_PREFIX}")
  message(FATAL_ERROR "Cannot install into \"${DAWNCALL_PREFIX}\": the prefix must be an absolute path.")
endif()
# The prefix is written into a desktop entry's Exec line, where these
# characters would need quoting rules of their own, and no sensible prefix
# has them.
if(DAWNCALL_PREFIX MATCHES "[\"'`$%\\\n]")
  message(FATAL_ERROR "Cannot install into \"${DAWNCALL_PREFIX}\": choose a prefix without \" ' ` $ % or backslash.")
endif()
set(DAWNCALL_EXEC "${DAWNCALL_PREFIX}/bin/dawncall")
if(DAWNCALL_EXEC MATCHES "[ \t]")
  set(DAWNCALL_EXEC "\"${DAWNCALL_EXEC}\"")
endif()
# Each prefix has a folder of its own, so that two installs never share a file.
string(MD5 prefix_hash "${DAWNCALL_PREFIX}")
set(made "${folder}/${prefix_hash}/${name}")
configure_file("${template}" "${made}" @ONLY)
file(INSTALL DESTINATION "${CMAKE_INSTALL_PREFIX}/${destination}" TYPE ${type} FILES "${made}")
