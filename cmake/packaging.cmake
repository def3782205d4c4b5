# The Debian package, built by CPack (scripts/package): quarnel_<version>_<arch>.deb
# holding everything `cmake --install` puts in place under /usr.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quarnel)
set(CPACK_PACKAGE_VENDOR "The Quarnel developers")
set(CPACK_PACKAGE_CONTACT "The Quarnel developers")
set(CPACK_PACKAGE_DESCRIPTION [[
Quarnel measures raw DTS audio streams (files that hold nothing but DTS
frames back to back), cuts runs of whole frames out of them and joins them,
each repeated as often as asked. Cutting and joining never decode audio: they
are byte copies on frame boundaries, and a file is only replaced once its new
contents are completely written and synced to disk. It can also decode every
frame of a stream to find those a decoder rejects.
.
The package holds the window, quarnel, and the command-line companion,
quarnel-cli, which does the same jobs from scripts.]])
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
# dpkg-shlibdeps finds the libraries the programs link (libc, libstdc++ and the
# Qt 6 libraries) with the versions they need; what is loaded at run time
# without being linked is named here.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(quarnel_depends "")
# Containers are read with libavformat: the package of the shared library
# the build found, named here while no installed program links it yet.
find_package(PkgConfig QUIET)
if (PkgConfig_FOUND)
  pkg_check_modules(QUARNEL_AVFORMAT QUIET libavformat)
endif ()
find_library(quarnel_avformat_library avformat HINTS ${QUARNEL_AVFORMAT_LIBRARY_DIRS})
if (quarnel_avformat_library)
  file(REAL_PATH "${quarnel_avformat_library}" quarnel_avformat_file)
  execute_process(COMMAND dpkg-query --search "${quarnel_avformat_file}"
                  OUTPUT_VARIABLE quarnel_avformat_owner ERROR_QUIET OUTPUT_STRIP_TRAILING_WHITESPACE)
  # "libavformat59:amd64: /usr/lib/..."
  if (quarnel_avformat_owner MATCHES "^([^:,]+)")
    list(APPEND quarnel_depends "${CMAKE_MATCH_1}")
  endif ()
endif ()
if (QUARNEL_BUILD_GUI)
  # The window needs a platform plugin to start at all, and a Chinese font for
  # its texts.
  list(APPEND quarnel_depends "qt6-qpa-plugins" "fonts-wqy-microhei | fonts-noto-cjk")
  # Qt's own texts of the dialogs (their buttons, the file dialog's fields)
  # for the Chinese window.
  set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-translations-l10n")
endif ()
list(JOIN quarnel_depends ", " CPACK_DEBIAN_PACKAGE_DEPENDS)

include(CPack)
