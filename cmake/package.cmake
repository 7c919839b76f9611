# What an install adds beside the programs (the service units, the README and
# the licence, the manual page, the bash completion and the AppStream entry),
# and the two Debian packages that CPack makes of it (a prefix of /usr builds
# with Debian's build flags): quorvane-cli, the program with no windows and
# the units, which needs no Qt; and quorvane, the windowed program, which
# depends on it.
#   cmake -S . -B out/deb -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr -DQV_TESTS=OFF
#   cmake --build out/deb -j && (cd out/deb && cpack -G DEB)
# Included by the top-level CMakeLists.txt once the program's target exists.
if(WIN32 OR NOT TARGET quorvane OR NOT TARGET quorvane-cli)
  return()
endif()
include(GNUInstallDirs)

# Relative paths are under the prefix; systemd looks in both for /usr and
# /usr/local.
set(QV_SYSTEMD_SYSTEM_UNIT_DIR lib/systemd/system CACHE PATH "Where the system unit is installed")
set(QV_SYSTEMD_USER_UNIT_DIR lib/systemd/user CACHE PATH "Where the user unit is installed")
# Each package has its own doc folder; the units point to the server's.
set(QV_DOC_INSTALL_DIR ${CMAKE_INSTALL_DATADIR}/doc/quorvane-cli)
set(QV_DESKTOP_DOC_INSTALL_DIR ${CMAKE_INSTALL_DATADIR}/doc/quorvane)
set(QV_LIBEXEC_INSTALL_DIR ${CMAKE_INSTALL_LIBEXECDIR}/quorvane)
# Files that stand for nobody's user and group need no write bit for them.
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

# The units name the installed program by its full path.
set(QV_BIN_DIR ${CMAKE_INSTALL_FULL_BINDIR})
set(QV_LIBEXEC_DIR ${CMAKE_INSTALL_PREFIX}/${QV_LIBEXEC_INSTALL_DIR})
set(QV_DOC_DIR ${CMAKE_INSTALL_PREFIX}/${QV_DOC_INSTALL_DIR})
set(qv_dist ${CMAKE_SOURCE_DIR}/dist)
set(qv_out ${CMAKE_BINARY_DIR}/dist)
configure_file(${qv_dist}/user/quorvane@.service.in ${qv_out}/user/quorvane@.service @ONLY)
configure_file(${qv_dist}/system/quorvane@.service.in ${qv_out}/system/quorvane@.service @ONLY)
install(FILES ${qv_out}/user/quorvane@.service DESTINATION ${QV_SYSTEMD_USER_UNIT_DIR} COMPONENT server)
install(FILES ${qv_out}/system/quorvane@.service DESTINATION ${QV_SYSTEMD_SYSTEM_UNIT_DIR} COMPONENT server)
install(PROGRAMS ${qv_dist}/system/check-folder DESTINATION ${QV_LIBEXEC_INSTALL_DIR} COMPONENT server)
# Off until an administrator copies it beside the unit (docs/enforcement.md).
install(FILES ${qv_dist}/system/exec-events.conf DESTINATION ${QV_DOC_INSTALL_DIR}/examples COMPONENT server)

# The copyright file in Debian's machine-readable form, with the licence's
# own text from LICENSE.
file(READ ${CMAKE_SOURCE_DIR}/LICENSE qv_license)
string(FIND "${qv_license}" "Permission is hereby granted" qv_at)
string(SUBSTRING "${qv_license}" ${qv_at} -1 qv_license)
string(STRIP "${qv_license}" qv_license)
string(REGEX REPLACE "\n\n" "\n.\n" qv_license "${qv_license}")
string(REGEX REPLACE "\n" "\n " qv_license "${qv_license}")
file(READ ${qv_dist}/copyright.in qv_copyright)
file(WRITE ${qv_out}/copyright "${qv_copyright} ${qv_license}\n")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
             ${CMAKE_SOURCE_DIR}/LICENSE ${qv_dist}/copyright.in)

# The changelog and the manual page, compressed without a time stamp, so
# that the same sources give the same package.
foreach(dir SYSTEM USER)
  if(IS_ABSOLUTE ${QV_SYSTEMD_${dir}_UNIT_DIR})
    set(QV_${dir}_UNIT_DIR ${QV_SYSTEMD_${dir}_UNIT_DIR})
  else()
    set(QV_${dir}_UNIT_DIR ${CMAKE_INSTALL_PREFIX}/${QV_SYSTEMD_${dir}_UNIT_DIR})
  endif()
endforeach()
configure_file(${qv_dist}/changelog.in ${qv_out}/changelog @ONLY)
configure_file(${qv_dist}/quorvane.1.in ${qv_out}/quorvane.1 @ONLY)
foreach(f changelog quorvane.1)
  add_custom_command(OUTPUT ${qv_out}/${f}.gz
    COMMAND gzip -9n -c ${qv_out}/${f} > ${qv_out}/${f}.gz
    DEPENDS ${qv_out}/${f}
    COMMENT "Compressing ${f}")
endforeach()
add_custom_target(qv_dist_gz ALL DEPENDS ${qv_out}/changelog.gz ${qv_out}/quorvane.1.gz)
# One manual page for both programs, under each one's name in its package.
file(GLOB qv_pages CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/docs/*.md)
foreach(c server desktop)
  if(c STREQUAL server)
    set(qv_doc ${QV_DOC_INSTALL_DIR})
    set(qv_program quorvane-cli)
  else()
    set(qv_doc ${QV_DESKTOP_DOC_INSTALL_DIR})
    set(qv_program quorvane)
  endif()
  install(FILES ${CMAKE_SOURCE_DIR}/README.md ${qv_out}/copyright ${qv_out}/changelog.gz
          DESTINATION ${qv_doc} COMPONENT ${c})
  # The README leads into docs/ for the rest, so its pages go beside it.
  install(FILES ${qv_pages} DESTINATION ${qv_doc}/docs COMPONENT ${c})
  install(FILES ${qv_out}/quorvane.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 RENAME ${qv_program}.1.gz
          COMPONENT ${c})
  # Where bash-completion looks for a command's completion: a file of its name.
  install(FILES ${qv_dist}/quorvane.bash-completion DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions
          RENAME ${qv_program} COMPONENT ${c})
endforeach()

# The AppStream entry that software centres list. Its screenshot must be a
# web address: the project's own docs/rules-window.png, wherever its files
# are published (the default is a placeholder that names no real site).
set(QV_FILES_URL "https://quorvane.invalid/files" CACHE STRING
    "Web address of the project's source tree, for the screenshot in the AppStream entry")
set(QV_SCREENSHOT_URL ${QV_FILES_URL}/docs/rules-window.png)
set(QV_APPSTREAM_ID org.quorvane.quorvane)
configure_file(${qv_dist}/quorvane.metainfo.xml.in ${qv_out}/${QV_APPSTREAM_ID}.metainfo.xml @ONLY)
install(FILES ${qv_out}/${QV_APPSTREAM_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo
        COMPONENT desktop)

# ---- the Debian packages ----
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quorvane)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL server desktop)
set(CPACK_DEBIAN_SERVER_PACKAGE_NAME quorvane-cli)
set(CPACK_DEBIAN_DESKTOP_PACKAGE_NAME quorvane)
set(CPACK_PACKAGE_VENDOR "the Quorvane developers")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
# Each package's description starts with its summary line (with no summary
# of the project's, which CPack would put before both).
set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Quorvane developers <developers@quorvane.org>")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The windowed program shares the server's units and runs beside the very
# same command line: the one version of it.
set(CPACK_DEBIAN_DESKTOP_PACKAGE_DEPENDS "quorvane-cli (= ${PROJECT_VERSION})")
# Qt needs its Wayland plugin to show the dialog in a Wayland session.
set(CPACK_DEBIAN_DESKTOP_PACKAGE_RECOMMENDS qt6-wayland)
# No Homepage: the project has no public site, and lintian asks for none in a
# binary package.
# The units' instances are stopped and disabled before the program goes.
install(FILES ${qv_dist}/debian/lintian-overrides DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides
        RENAME quorvane-cli COMPONENT server)
set(CPACK_DEBIAN_SERVER_PACKAGE_CONTROL_EXTRA ${qv_dist}/debian/prerm ${qv_dist}/debian/postrm)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_DEBIAN_DESKTOP_DESCRIPTION "tray tool that pins chosen programs to chosen processors
Quorvane lives in the notification area. Its dialog lists the running
programs by the full path of their executable; the processors ticked for one
are applied at once to every running instance of it and stored as a rule in
data.txt in the working folder, and every rule is applied again every 10
seconds, so that new instances are pinned too.
.
It also runs with no window, from the command line or as a systemd user or
system service, enforcing the rules of a chosen folder.")
set(CPACK_DEBIAN_SERVER_DESCRIPTION "pins chosen programs to chosen processors, with no windows
Quorvane keeps chosen programs on chosen processors by the rules in data.txt
of a working folder: every running instance of a program named by
the full path of its executable is given the processors of its rule, at once
and again every 10 seconds, so that new instances are pinned too.
.
This package holds the program with no windows, which needs no graphical
libraries: the command line that lists and sets the rules, and the systemd
user and system services that enforce those of a folder. The package
quorvane adds the tray icon and its dialog.")
include(CPack)
