# Debian package of the program: cpack -G DEB in the build directory gives zrv_<version>_<arch>.deb.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME zrv)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "zrv developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "converter between values and their register bytes")
# Lines of at most 79 characters, as Debian wants them in a package description.
set(CPACK_PACKAGE_DESCRIPTION
    "A small always-on-top window for people who read and write the raw register
data of field devices. It converts between a value and the two or four bytes
that carry it, most significant byte first: unsigned and signed 16-bit and
32-bit integers, the IEEE 754 single-precision number, and the unsigned and
signed MODBUS two-register forms (high register x 10000 + low register). The
user interface is in Simplified Chinese.")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "zrv developers <zrv@example.org>")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# dpkg-shlibdeps finds the libraries (Qt 6 widgets, gui, core, the C++ runtime); the font is not
# linked but the Chinese texts need it, Qt's own texts (context menus, the report's button) are
# read from Qt's translations in the user's language, and the X11 platform plugin lives in
# libqt6gui6. zrv-cli's carrier of bytes, Asio, is compiled in from its headers: no package of its
# own, its copyright and licence in the package's copyright file (dist/copyright).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-wqy-microhei, qt6-translations-l10n")

include(CPack)
