# The Debian package: both programs and the hosts' files. `cpack -G DEB` in
# the build folder makes it.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME velmora)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The Velmora developers")
# The project's own address, never a person's: a distribution that builds
# the package sets its maintainer here.
set(VELMORA_MAINTAINER "The Velmora developers <velmora@velmora.invalid>" CACHE STRING
    "The Debian package's maintainer: a name and an address")
set(CPACK_PACKAGE_CONTACT "${VELMORA_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "full-screen screen saver with a bouncing sprite and a scrolling banner")
set(CPACK_PACKAGE_DESCRIPTION "A sprite bounces over a picture that changes every few bounces, your message
scrolls across a banner at the top, and a line tells when saving began, with
an optional clock. QZW runs the saver on its own (QZW /S) and opens its
settings, and velmora runs it inside XScreenSaver, xsecurelock and MATE's
screen saver.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
# Stripped as the distribution strips: without the compiler's notes either.
set(CPACK_VELMORA_OBJCOPY "${CMAKE_OBJCOPY}")
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/StripNotes.cmake)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION x11)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The libraries come from dpkg-shlibdeps (the X11 window-system plugin comes
# with libqt6gui6); what is loaded only at run time is named here: the fonts
# behind the old face names, the Wayland plugin as a recommendation, and as
# suggestions the fonts for messages in Chinese, Japanese, Korean and emoji
# (about 100 MB, for a few users) and the hosts.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-dejavu-core, fonts-liberation2")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-wayland")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "fonts-noto-cjk, fonts-noto-color-emoji, xscreensaver | mate-screensaver | xsecurelock")
# The package's own install into its staging folder writes a manifest into
# the build folder too; named for the component, it is not the one that a
# `sudo cmake --install` of the same build left there, owned by root.
set(CPACK_INSTALL_CMAKE_PROJECTS "${CMAKE_BINARY_DIR};${PROJECT_NAME};Unspecified;/")
include(CPack)

# What a Debian package carries beside the programs: the copyright, the
# changelog and the manual pages, compressed as the distribution does
# (best compression, no time stamp).
include(GNUInstallDirs)
set(velmora_packaging ${CMAKE_CURRENT_LIST_DIR}/../packaging)
set(velmora_compressed)
foreach(pair "changelog:${CMAKE_INSTALL_DATADIR}/doc/velmora" "QZW.1:${CMAKE_INSTALL_MANDIR}/man1"
             "velmora.6:${CMAKE_INSTALL_MANDIR}/man6")
  string(REPLACE ":" ";" pair "${pair}")
  list(GET pair 0 name)
  list(GET pair 1 destination)
  set(out ${CMAKE_BINARY_DIR}/packaging/${name}.gz)
  add_custom_command(OUTPUT ${out}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/packaging
    COMMAND sh -c "gzip -9n < '${velmora_packaging}/${name}' > '${out}'"
    DEPENDS ${velmora_packaging}/${name} VERBATIM)
  list(APPEND velmora_compressed ${out})
  install(FILES ${out} DESTINATION ${destination})
endforeach()
add_custom_target(packaging_files ALL DEPENDS ${velmora_compressed})
install(FILES ${velmora_packaging}/copyright DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/velmora)
# What software centres show of it. The project owns no domain, so its id is
# no reversed domain name; it gives no screenshot until one has a real address.
install(FILES ${velmora_packaging}/velmora.screensaver.velmora.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

# The way back from `cmake --install`: `sudo cmake -P <build>/uninstall.cmake`
# removes what the install's manifest lists, and the folders that the install
# made for velmora and for the hosts once nothing else is in them.
set(VELMORA_OWN_FOLDERS
    ${CMAKE_INSTALL_DATADIR}/doc/velmora ${CMAKE_INSTALL_DATADIR}/velmora
    lib/systemd/user lib/systemd
    ${CMAKE_INSTALL_DATADIR}/xscreensaver/config ${CMAKE_INSTALL_DATADIR}/xscreensaver
    ${CMAKE_INSTALL_DATADIR}/applications/screensavers
    ${CMAKE_INSTALL_LIBEXECDIR}/xscreensaver ${CMAKE_INSTALL_LIBEXECDIR}/xsecurelock)
configure_file(${CMAKE_CURRENT_LIST_DIR}/Uninstall.cmake.in ${CMAKE_BINARY_DIR}/uninstall.cmake @ONLY)
