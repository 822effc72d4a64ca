# SPDX-License-Identifier: GPL-3.0-or-later
# The Debian package, made by CPack from the install rules:
#   ./packaging/package.sh            (or: cmake --build <dir> --target package
#                                    in a tree configured with prefix /usr)

# dpkg reads the licence from here; the file states it in Debian's format.
install(FILES ${CMAKE_CURRENT_LIST_DIR}/copyright
  DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/quillonvr)

# The program finds its help pages through QVR_DATA_DIR, which follows the
# install prefix: the package puts the files under /usr, so only a tree
# configured with that prefix makes a package whose Help menu works.
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
if(NOT CMAKE_INSTALL_PREFIX STREQUAL "/usr")
  message(STATUS "Install prefix is ${CMAKE_INSTALL_PREFIX}: the package target "
    "needs -DCMAKE_INSTALL_PREFIX=/usr (packaging/package.sh sets it)")
endif()

set(QVR_PACKAGE_MAINTAINER "QuillonVR developers <maintainers@quillonvr.invalid>"
  CACHE STRING "Maintainer line of the Debian package (Name <address>)")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quillonvr)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "QuillonVR developers")
set(CPACK_PACKAGE_CONTACT "${QVR_PACKAGE_MAINTAINER}")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${QVR_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION hamradio)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# CPack indents the continuation lines of the control field itself.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
"very slow Feld Hell for aircraft scatter
QuillonVR sends and receives a very slow form of Feld Hell (Hellschreiber)
at 3, 6 or 12 characters per minute, for amateur-radio contacts on VHF made
by reflection off passing aircraft. The sound card is the modem; the DTR and
RTS lines of a serial port key the transmitter.
.
A spectrum waterfall shows the band and tunes receiver and transmitter with
one click; the received signal prints as text in the two-copy Hell display.
Typed-ahead sending, beacon repeat, a tune-up carrier and a Morse station
identification. Help pages in English and Dutch.")

# dpkg-shlibdeps (dpkg-dev) finds the libraries the executables link (among
# them libpulse0, the sound client). It cannot see what Qt loads at run time:
# in Debian 12 the X11 platform plugin (platforms/libqxcb.so) ships in
# libqt6gui6, so it is named here too, to survive a change in how the program
# links. The window asks for Liberation Sans and falls back to any sans-serif
# face.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS
  "libqt6gui6, fonts-liberation2 | fonts-dejavu-core")
# Sound goes through a PulseAudio server; the help pages open through
# xdg-open; the mixer routes the program to the radio's sound card.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "pulseaudio | pipewire-pulse, xdg-utils")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "pavucontrol")

include(CPack)
