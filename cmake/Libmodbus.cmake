# libmodbus, zrv-cli's MODBUS TCP and RTU transport, as the imported target zrv::modbus_io, whose
# headers are included as <modbus.h>: on Linux Debian's libmodbus-dev through pkg-config; for
# Windows the static library that tools/libmodbus-windows.sh cross-builds from Debian's source
# package, with Winsock (ws2_32), the one system library it adds.
# ZRV_LIBMODBUS_NOTICES (Windows only) lists what the LGPL has go out with a program that links it:
# the licence (ZRV_LIBMODBUS_LICENCE), Debian's copyright file and the source package it was built
# from, each a file to put beside the program.
if(WIN32)
    set(ZRV_LIBMODBUS_DIR ${PROJECT_SOURCE_DIR}/build-libmodbus-win32 CACHE PATH
        "libmodbus cross-built for Windows by tools/libmodbus-windows.sh")
    if(NOT EXISTS ${ZRV_LIBMODBUS_DIR}/source-version)
        message(FATAL_ERROR "libmodbus for Windows is not in ${ZRV_LIBMODBUS_DIR}. "
            "Build it with tools/libmodbus-windows.sh ${ZRV_LIBMODBUS_DIR} (or set ZRV_LIBMODBUS_DIR).")
    endif()
    add_library(zrv::modbus_io STATIC IMPORTED GLOBAL)
    set_target_properties(zrv::modbus_io PROPERTIES
        IMPORTED_LOCATION ${ZRV_LIBMODBUS_DIR}/lib/libmodbus.a
        INTERFACE_INCLUDE_DIRECTORIES ${ZRV_LIBMODBUS_DIR}/include/modbus
        INTERFACE_LINK_LIBRARIES ws2_32)
    file(GLOB ZRV_LIBMODBUS_NOTICES ${ZRV_LIBMODBUS_DIR}/dist/*)
    set(ZRV_LIBMODBUS_LICENCE ${ZRV_LIBMODBUS_DIR}/dist/libmodbus-COPYING.LESSER.txt)
    # A rebuild of another version brings other source archives.
    set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
        ${ZRV_LIBMODBUS_DIR}/source-version)
else()
    find_package(PkgConfig REQUIRED)
    pkg_check_modules(LIBMODBUS REQUIRED IMPORTED_TARGET libmodbus)
    add_library(zrv::modbus_io INTERFACE IMPORTED GLOBAL)
    target_link_libraries(zrv::modbus_io INTERFACE PkgConfig::LIBMODBUS)
endif()
