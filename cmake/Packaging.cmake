# The Debian package: `cmake --build build --target package` (or cpack in
# the build tree) makes tabulon_<version>_<arch>.deb from the install rules.
# Build it from a normal build, not a sanitized one.

set(TABULON_MAINTAINER "Tabulon developers <maintainers@example.org>"
  CACHE STRING "Maintainer field of the Debian package")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tabulon)
set(CPACK_PACKAGE_VENDOR "Tabulon developers")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "${TABULON_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
# The extended description, wrapped for an 80-column terminal.
string(JOIN "\n" CPACK_PACKAGE_DESCRIPTION
  "Tabulon reads column A of the active sheet of a spreadsheet workbook, Excel"
  "(.xls, .xlsx, .xlsm, .xltx, .xltm or .xlsb) or OpenDocument (.ods, .ots or"
  "flat .fods), and lays the values out as a finished table for the appendix"
  "volume of a thesis: N value columns, a bold label column of running offsets"
  "and a bold header row, in Times New Roman with single-line borders, fitted to"
  "an A4 page. Decimal commas become points. The table goes to the clipboard"
  "as RTF, HTML and tab-separated text and can be saved beside the workbook as"
  "a Word document (.docx or Word 97-2003 .doc) or an OpenDocument text (.odt)."
  "The interface is in Russian."
  ""
  "This package holds the window (tabulon) and the batch command for many"
  "workbooks and for scripts (tabulon-convert).")
set(CPACK_PACKAGE_HOMEPAGE_URL "${PROJECT_HOMEPAGE_URL}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${TABULON_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${PROJECT_HOMEPAGE_URL}")
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# Depends: the libraries the two programs link, found by dpkg-shlibdeps,
# plus what Qt loads at run time: the X11 platform plugin. Wayland, the
# table's fonts and Qt's translations are recommended; Qt's GTK theme, which
# gives GNOME-like desktops their own file chooser, is suggested.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-wayland, fonts-liberation, qt6-translations-l10n")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "qt6-gtk-platformtheme")

# Run on the staged files before packing: a sanitized build is refused, and
# what dh_strip does beyond strip is done (the compiler's .comment and the
# bare .note sections go; the build ID stays).
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/PrepareStagedPackage.cmake)
set(CPACK_TABULON_PACKAGED_PROGRAMS ${CMAKE_INSTALL_BINDIR}/tabulon ${CMAKE_INSTALL_BINDIR}/tabulon-convert)
set(CPACK_TABULON_STRIP "${CMAKE_STRIP}")
set(CPACK_TABULON_SANITIZED ${TABULON_SANITIZE})

# Immediate binding, so the relocation tables can be made read-only whole
# (full RELRO), as Debian's hardened builds link.
foreach(program tabulon tabulon-convert)
  target_link_options(${program} PRIVATE LINKER:-z,relro LINKER:-z,now)
endforeach()

include(CPack)
