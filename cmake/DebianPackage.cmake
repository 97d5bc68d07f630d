# The .deb that scripts/package builds with CPack: everything the install rules
# install (the service unit included), under /usr, with the libraries it links
# found by dpkg-shlibdeps.
# Whoever builds the package for others names themselves here:
# -DOSTREL_PACKAGE_MAINTAINER="Name <address>". The default is a placeholder.
set(OSTREL_PACKAGE_MAINTAINER "Ostrel Packager <set-OSTREL_PACKAGE_MAINTAINER@example.invalid>"
    CACHE STRING "The Maintainer field of the .deb and its changelog: Name <address>")
# The name without an address that older build folders keep in their cache.
if(OSTREL_PACKAGE_MAINTAINER STREQUAL "The Ostrel developers")
  set(OSTREL_PACKAGE_MAINTAINER "Ostrel Packager <set-OSTREL_PACKAGE_MAINTAINER@example.invalid>"
      CACHE STRING "The Maintainer field of the .deb and its changelog: Name <address>" FORCE)
endif()
if(NOT OSTREL_PACKAGE_MAINTAINER MATCHES "^[^<>]+ <[^<>@]+@[^<>@]+>$")
  message(FATAL_ERROR "OSTREL_PACKAGE_MAINTAINER must read 'Name <address>', not '${OSTREL_PACKAGE_MAINTAINER}'")
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ostrelo)
set(CPACK_PACKAGE_VENDOR "The Ostrel developers")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Pulses the DTR line of a serial port at each turn of the UTC second")
# Wrapped by hand: the .deb's long description keeps these lines as they are.
set(CPACK_PACKAGE_DESCRIPTION
    "At every turn of the UTC second, Ostrel drives the DTR line of a serial port\n\
low for an instant, so that test equipment wired to that line triggers in step\n\
with the computer's clock. It can also pulse 50 ms before the second, and tick\n\
or beep through the sound card. It runs in a small window, or without one as a\n\
systemd service (ostrelo@<port>.service) on a machine with no desktop.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${OSTREL_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Qt finds its X11 platform plugin at run time, so no library dependency names it.
set(CPACK_DEBIAN_PACKAGE_DEPENDS qt6-qpa-plugins)
# Qt's own Wayland platform: without it the window needs XWayland in a Wayland session.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS qt6-wayland)

include(CPack)
