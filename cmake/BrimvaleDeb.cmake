# Linux: what the programs bring to a desktop (a menu entry with its icon, a manual page each) and
# the two Debian packages that `cpack -G DEB` makes from the install components
# (scripts/package-deb.sh, docs/packages.md):
#   brimvale          component "brimvale": brimvale and bbtool, the menu entry, icons, man pages
#   libbrimvale-dev   component "dev": static libraries, headers, find_package(brimvale)
if(NOT CMAKE_SYSTEM_NAME STREQUAL "Linux" OR CMAKE_CROSSCOMPILING
   OR NOT TARGET brimvale OR NOT TARGET bbtool)
  return()
endif()

find_package(Python3 REQUIRED COMPONENTS Interpreter)
set(BRIMVALE_DESKTOP_FILES)

# The manual pages are written from each program's --help at build time, so they list the options
# the program really has.
foreach(program brimvale bbtool)
  set(page ${PROJECT_BINARY_DIR}/man/${program}.1.gz)
  if(program STREQUAL "brimvale")
    set(see_also "bbtool(1)")
  else()
    set(see_also "brimvale(1)")
  endif()
  add_custom_command(OUTPUT ${page}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/man
    COMMAND ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/packaging/make_man.py
      $<TARGET_FILE:${program}> ${PROJECT_VERSION} ${page} ${see_also}
    DEPENDS ${program} ${PROJECT_SOURCE_DIR}/packaging/make_man.py
    COMMENT "Writing the manual page ${program}(1)" VERBATIM)
  list(APPEND BRIMVALE_DESKTOP_FILES ${page})
  install(FILES ${page} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT brimvale)
endforeach()

# The menu entry and its icon, where the program has a window: the icon is the Windows program's
# drawing (src/app/win32/make_icon.py) at the sizes the desktop's icon theme looks for.
if(TARGET brimvale_app_qt)
  foreach(size 16 32 48 64 128 256)
    set(icon ${PROJECT_BINARY_DIR}/icons/${size}/brimvale.png)
    add_custom_command(OUTPUT ${icon}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/icons/${size}
      COMMAND ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/src/app/win32/make_icon.py ${icon} ${size}
      DEPENDS ${PROJECT_SOURCE_DIR}/src/app/win32/make_icon.py VERBATIM)
    list(APPEND BRIMVALE_DESKTOP_FILES ${icon})
    install(FILES ${icon}
      DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps COMPONENT brimvale)
  endforeach()
  install(FILES ${PROJECT_SOURCE_DIR}/packaging/brimvale.desktop
    DESTINATION ${CMAKE_INSTALL_DATADIR}/applications COMPONENT brimvale)
endif()
add_custom_target(brimvale_desktop_files ALL DEPENDS ${BRIMVALE_DESKTOP_FILES})

# The packages. Their version is the project's; the programs' dependencies are found by
# dpkg-shlibdeps from the libraries they link (Qt 6, libsmbclient, the C++ runtime). The static
# libraries need at link time what the library links: libsmbclient through pkg-config.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME brimvale)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "Brimvale developers <brimvale@localhost>")
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL brimvale dev)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)  # <name>_<version>_<architecture>.deb
set(CPACK_STRIP_FILES ON)  # the programs; static libraries keep their debug information
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

set(CPACK_DEBIAN_BRIMVALE_PACKAGE_NAME brimvale)
set(CPACK_DEBIAN_BRIMVALE_PACKAGE_SECTION net)
set(CPACK_DEBIAN_BRIMVALE_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_BRIMVALE_DESCRIPTION "connection test for Business Basic data on a Unix host
The connection test (brimvale) answers one question for a user of a distribution business
system whose data lives on a Unix host in Business Basic files, exported as network shares:
can this computer reach and decode the business data? It shows a window, or runs headless for
scripts, and writes the activity log Brimvale.Log. The inspector (bbtool) shows what the data
layer sees in the host's files: links, LINE records, index keys and records.")

set(CPACK_DEBIAN_DEV_PACKAGE_NAME libbrimvale-dev)
set(CPACK_DEBIAN_DEV_PACKAGE_SECTION libdevel)
if(BRIMVALE_WITH_SMB)
  set(CPACK_DEBIAN_DEV_PACKAGE_DEPENDS "libsmbclient-dev, pkg-config")
endif()
# The programs are not needed to build against the library, only handy beside it.
set(CPACK_DEBIAN_DEV_PACKAGE_SUGGESTS "brimvale (= ${PROJECT_VERSION}), cmake")
set(CPACK_DEBIAN_DEV_DESCRIPTION "data-access library for Business Basic files (static)
The library behind the Brimvale connection test: links and directory files, direct files with
a free list, B-tree index files with key search, field packing, packed text and dates, read
from the host's shares. Static libraries and headers; a CMake project uses it with
find_package(brimvale) and links brimvale::core.")

include(CPack)
