# Standalone Asio (Debian's libasio-dev, header-only, Boost Software License 1.0), zrv-cli's
# carrier of bytes over TCP and serial ports, as the interface target zrv::asio. Its headers are
# taken from a folder of their own, so that the Windows cross build sees Asio and none of the
# host's other headers. ZRV_ASIO_LICENCE: the licence text that goes out with the programs.
set(ZRV_ASIO_INCLUDE /usr/include CACHE PATH "Where asio.hpp and asio/ are (Debian: libasio-dev)")
if(NOT EXISTS ${ZRV_ASIO_INCLUDE}/asio.hpp)
    message(FATAL_ERROR "Asio not found in ${ZRV_ASIO_INCLUDE}: install it (Debian: libasio-dev) "
        "or set ZRV_ASIO_INCLUDE.")
endif()
set(zrv_asio_dir ${CMAKE_BINARY_DIR}/asio-include)
file(MAKE_DIRECTORY ${zrv_asio_dir})
file(CREATE_LINK ${ZRV_ASIO_INCLUDE}/asio.hpp ${zrv_asio_dir}/asio.hpp SYMBOLIC)
file(CREATE_LINK ${ZRV_ASIO_INCLUDE}/asio ${zrv_asio_dir}/asio SYMBOLIC)
add_library(zrv_asio INTERFACE)
add_library(zrv::asio ALIAS zrv_asio)
target_include_directories(zrv_asio SYSTEM INTERFACE ${zrv_asio_dir})
target_compile_definitions(zrv_asio INTERFACE ASIO_STANDALONE ASIO_NO_DEPRECATED)
if(WIN32)
    # Windows 7 and later; Winsock and its extensions (ConnectEx) are what Asio calls.
    target_compile_definitions(zrv_asio INTERFACE _WIN32_WINNT=0x0601)
    target_link_libraries(zrv_asio INTERFACE ws2_32 mswsock)
endif()
set(ZRV_ASIO_LICENCE ${ZRV_ASIO_INCLUDE}/../share/doc/libasio-dev/copyright)
