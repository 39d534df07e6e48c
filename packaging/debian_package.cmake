# The Debian package: `cpack -G DEB` in the build folder makes
# pump-console_<version>_<arch>.deb from everything the build installs.
set(PUMP_PACKAGE_MAINTAINER "Pump Console Maintainers <pump-console@dodedezezivozoru.org>"
  CACHE STRING "Maintainer field of the Debian package: name <e-mail>")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME pump-console)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Dode Dezezivo Zoru")
set(CPACK_PACKAGE_CONTACT ${PUMP_PACKAGE_MAINTAINER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "control program for a two-channel syringe pump on a serial line")
string(CONCAT CPACK_PACKAGE_DESCRIPTION
  "Pump Console sets up and runs both channels of a syringe pump attached by\n"
  "a serial line or a USB serial adapter: syringe, diameter, flow rate, run\n"
  "duration or target volume, a countdown of each run, homing, stop, and\n"
  "program files that keep both channels' settings.\n"
  "Every run and homing goes into a run history that pump-history lists,\n"
  "verifies and exports, and shows in a window of its own.\n"
  "The package also holds pump-run, which runs a program file from the\n"
  "command line, pump-ctl, which drives the running console from a shell or\n"
  "from lab software through its control socket, and pump-simulator, a\n"
  "simulated pump controller on a pseudo-terminal, to check a set-up without\n"
  "a pump.")
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# dpkg-shlibdeps finds the libraries the programs link (Qt's Widgets, Gui,
# SerialPort, Network, the C++ runtime). The console also needs a Qt platform
# plugin, which Qt loads at run time, so no linker sees it; libqt6gui6 only
# recommends them, and without one an install without recommended packages
# cannot open a window.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# strip_programs.cmake strips the staged programs as Debian does, with the
# strip this build found.
set(CPACK_STRIP_FILES OFF)
set(CPACK_PUMP_STRIP ${CMAKE_STRIP})
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/strip_programs.cmake)
# Under /usr, as Debian packages install, whatever CMAKE_INSTALL_PREFIX is.
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)

# What Debian asks of every package's documentation folder: the copyright and
# licence, and the changelog, compressed, named as a native package's is. Each
# changelog entry has its release's date; AppStream's release list comes from it.
set(doc_folder ${CMAKE_INSTALL_DATADIR}/doc/pump-console)
install(FILES copyright DESTINATION ${doc_folder})
set(changelog ${CMAKE_CURRENT_BINARY_DIR}/changelog)
configure_file(changelog.in ${changelog} @ONLY)
add_custom_command(OUTPUT ${changelog}.gz
  COMMAND ${GZIP} -9 -n -f -k ${changelog}
  DEPENDS ${changelog}
  VERBATIM)
add_custom_target(pump_changelog ALL DEPENDS ${changelog}.gz)
install(FILES ${changelog}.gz DESTINATION ${doc_folder})

include(CPack)
