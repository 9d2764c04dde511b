# CPack: one Debian package per install component. ./package.sh runs it.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME vemo)
set(CPACK_PACKAGE_VENDOR "Vemo")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "${DEB_MAINTAINER}")
set(CPACK_PACKAGE_HOMEPAGE_URL "https://vemo.example.org/")
set(CPACK_STRIP_FILES ON)
set(CPACK_COMPONENTS_ALL vemo liblamelo1 liblamelo-dev)

set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE ${DEB_RELEASE})
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# liblamelo.so.1 comes from this build, not from an installed package.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${PROJECT_BINARY_DIR}/psdreader)
set(CPACK_DEBIAN_ENABLE_COMPONENT_DEPENDS ON)

set(CPACK_DEBIAN_VEMO_PACKAGE_NAME vemo)
set(CPACK_DEBIAN_VEMO_PACKAGE_SECTION graphics)
set(CPACK_COMPONENT_VEMO_DEPENDS liblamelo1)
# The help page opens in a browser; the Chinese interface wants a CJK font
# and Qt's Chinese translation.
set(CPACK_DEBIAN_VEMO_PACKAGE_RECOMMENDS "fonts-wqy-microhei | fonts-noto-cjk, qt6-translations-l10n")
set(CPACK_DEBIAN_VEMO_DESCRIPTION
"stereoscopic pictures from layered photographs
Vemo composes lenticular (lens-sheet) prints and red-cyan anaglyphs from
layered photographs, stereo pairs and PSD files. Every layer has a depth;
relief regions are cut out with a contour tool, stereo pairs are aligned,
and the viewpoint frames are previewed as an animation, interlaced for a
lens sheet at the printer's resolution, or printed.
.
The package holds the desktop program vemo (its interface is Chinese) and
the command-line tool vemo-cli (English), which writes every picture the
program makes.")

set(CPACK_DEBIAN_LIBLAMELO1_PACKAGE_NAME liblamelo1)
set(CPACK_DEBIAN_LIBLAMELO1_PACKAGE_SECTION libs)
# A shlibs file for the programs that link it, and ldconfig run by trigger.
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS_POLICY ">=")
set(CPACK_DEBIAN_LIBLAMELO1_PACKAGE_CONTROL_EXTRA ${CMAKE_CURRENT_SOURCE_DIR}/liblamelo1/triggers)
set(CPACK_DEBIAN_LIBLAMELO1_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_DEBIAN_LIBLAMELO1_DESCRIPTION
"layered PSD reader library
Lamelo reads layered PSD and PSB files through a small C interface: the
canvas size, the caption, the merged image and every layer's rectangle,
name and pixels, as 8-bit BGRA.
.
This package holds the shared library.")

set(CPACK_DEBIAN_LIBLAMELO-DEV_PACKAGE_NAME liblamelo-dev)
set(CPACK_DEBIAN_LIBLAMELO-DEV_PACKAGE_SECTION libdevel)
set(CPACK_DEBIAN_LIBLAMELO-DEV_PACKAGE_SHLIBDEPS OFF)
set(CPACK_COMPONENT_LIBLAMELO-DEV_DEPENDS liblamelo1)
set(CPACK_DEBIAN_LIBLAMELO-DEV_DESCRIPTION
"layered PSD reader library - development files
Lamelo reads layered PSD and PSB files through a small C interface: the
canvas size, the caption, the merged image and every layer's rectangle,
name and pixels, as 8-bit BGRA.
.
This package holds the header lamelo.h, the pkg-config file lamelo.pc and
the CMake package for find_package(Lamelo).")

include(CPack)
