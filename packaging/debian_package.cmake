# The Debian package: `cpack -G DEB` in the build folder makes
# pump-console_<version>_<arch>.deb from everything the build installs.
set(PUMP_PACKAGE_MAINTAINER "Pump console team <pump-console@example.org>"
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
  "The package also holds pump-simulator, a simulated pump controller on a\n"
  "pseudo-terminal, to check a set-up without a pump.")
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# dpkg-shlibdeps finds the libraries the programs link (Qt's Widgets, Gui with
# its X11 platform plugin, SerialPort, Network, the C++ runtime).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_STRIP_FILES ON)
# Under /usr, as Debian packages install, whatever CMAKE_INSTALL_PREFIX is.
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)

include(CPack)
