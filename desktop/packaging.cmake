# The Debian package, built from the install rules by `cmake --build build --target
# package` into build/varnel-generator_<version>-<revision>_amd64.deb.
#
# No maintainer scripts: Debian's shared-mime-info, desktop-file-utils and
# hicolor-icon-theme watch /usr/share/mime/packages, /usr/share/applications and
# /usr/share/icons/hicolor with file triggers and refresh their caches after any package
# puts files there, this one included.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME varnel-generator)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR Kellwick)
set(CPACK_PACKAGE_CONTACT ${VARNEL_MAINTAINER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "sound-card signal generator with a tone script editor")
set(CPACK_PACKAGE_DESCRIPTION
    "Varnel Generator synthesises a constant tone or a linear or logarithmic
frequency sweep (sine, square or triangle wave, optionally pulsed) in real
time and plays it on an audio output device. It keeps four memory presets,
saves them as tone settings files (*.vnp) and plays tone scripts (*.vns),
also from its command line.

The package holds the generator Varnelsig, the tone script editor
Varnel_Quillpad, and Varnel_Render, which writes the same tones to WAV, FLAC
or AIFF files.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_VARNEL_OBJCOPY ${CMAKE_OBJCOPY})
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/strip-notes.cmake)

set(CPACK_DEBIAN_PACKAGE_RELEASE ${VARNEL_DEB_RELEASE})
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${VARNEL_MAINTAINER})
# The libraries the binaries link, found by dpkg-shlibdeps.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Qt loads its window-system plugins at run time, so shlibdeps cannot see them. Without
# the Wayland one the programs abort on a Wayland session that has no Xwayland, and run
# as X11 clients where it has; apt installs recommended packages by default.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS qt6-wayland)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)

include(CPack)
