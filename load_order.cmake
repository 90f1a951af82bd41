# SPDX-License-Identifier: MIT

# The order in which the loader searches the libraries of a start.
#
# Every symbol the toolkit's libraries take from one another is looked up at
# every start (Debian links them to be bound at once), in the order the
# libraries were loaded: the executable, the libraries it names, then theirs.
# Each library passed on the way costs a probe of its hash table, and most
# lookups end in a few libraries that come late in that order: Qt Core and
# Gui, the C and C++ libraries, ICU, D-Bus.  The executable names those
# libraries first, in the order of how many lookups end in each (counted
# with LD_DEBUG=bindings on a start of the program), so that a lookup
# passes fewer libraries before its own.  Nothing more is loaded: only
# libraries that Qt Widgets loads anyway are named, found in its own list.
# A symbol defined by two of them still binds to one definition for all
# (only duplicate template instances of Qt's are so defined).
#
# The sanitizers' run-time library must come first of all, so a sanitized
# build keeps the linker's order.
set(DAWNCALL_LOAD_ORDER
  Qt6Core Qt6Gui c stdc++ icuuc dbus-1 Qt6Widgets X11 Qt6DBus systemd harfbuzz
  png16 xcb freetype zstd b2 md m lzma glib-2.0 xkbcommon double-conversion
  fontconfig z)

function(dawncall_order_loaded_libraries target)
  if(DAWNCALL_SANITIZE)
    return()
  endif()
  get_target_property(widgets Qt6::Widgets LOCATION)
  find_program(DAWNCALL_LDD ldd)
  if(NOT widgets OR NOT DAWNCALL_LDD)
    message(STATUS "Load order: left to the linker (no Qt Widgets library or no ldd)")
    return()
  endif()
  execute_process(COMMAND ${DAWNCALL_LDD} ${widgets}
    OUTPUT_VARIABLE listed RESULT_VARIABLE failed ERROR_QUIET)
  if(failed)
    message(STATUS "Load order: left to the linker (ldd could not list ${widgets})")
    return()
  endif()
  # "libname.so.N => /path/libname.so.N (0x...)", one line per library, and
  # Qt Widgets itself.
  string(REGEX MATCHALL "[^\n\t ]+ => /[^\n ]+" pairs "${listed}")
  get_filename_component(widgets_file ${widgets} NAME)
  list(APPEND pairs "${widgets_file} => ${widgets}")
  set(paths)
  foreach(name IN LISTS DAWNCALL_LOAD_ORDER)
    foreach(pair IN LISTS pairs)
      string(REGEX REPLACE " => .*" "" soname "${pair}")
      string(REGEX REPLACE "\\.so(\\.[0-9]+)*$" "" base "${soname}")
      if(base STREQUAL "lib${name}")
        string(REGEX REPLACE ".* => " "" path "${pair}")
        list(APPEND paths ${path})
        break()
      endif()
    endforeach()
  endforeach()
  target_link_options(${target} PRIVATE LINKER:--push-state,--no-as-needed ${paths} LINKER:--pop-state)
endfunction()
