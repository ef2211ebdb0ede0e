# The Debian package: both programs and the hosts' files. `cpack -G DEB` in
# the build folder makes it.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME velmora)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The Velmora developers")
set(CPACK_PACKAGE_CONTACT "The Velmora developers <velmora@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "full-screen screen saver with a bouncing sprite and a scrolling banner")
set(CPACK_PACKAGE_DESCRIPTION "A sprite bounces over a picture that changes every few bounces, your message
scrolls across a banner at the top, and a line tells when saving began, with
an optional clock. QZW runs the saver on its own (QZW /S) and opens its
settings, and velmora runs it inside XScreenSaver, xsecurelock and MATE's
screen saver.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION x11)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The libraries come from dpkg-shlibdeps; what is loaded only at run time is
# named here: Qt's window-system plugins and the fonts behind the old face names.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, fonts-dejavu-core, fonts-liberation2")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "xscreensaver | mate-screensaver | xsecurelock")
include(CPack)
