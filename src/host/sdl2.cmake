# Only the host's window, input and audio libraries talk to SDL2 (windows,
# display modes, input devices, audio output): its headers stay private to
# them (and to the window layer's tests, which read its hints back), and its library reaches the executables through their link interface.
find_package(PkgConfig REQUIRED)
pkg_check_modules(SDL2 REQUIRED IMPORTED_TARGET sdl2)
target_link_libraries(gelvaro_host_window PRIVATE PkgConfig::SDL2)
target_link_libraries(gelvaro_host_input PRIVATE PkgConfig::SDL2)
target_link_libraries(gelvaro_host_audio PRIVATE PkgConfig::SDL2)
# The window layer keeps X errors from ending the process (Xlib's error handler).
pkg_check_modules(X11 REQUIRED IMPORTED_TARGET x11)
target_link_libraries(gelvaro_host_window PRIVATE PkgConfig::X11)
# The browser front end's HTTP server on 127.0.0.1 (libmicrohttpd, driven from the message loop).
pkg_check_modules(MHD REQUIRED IMPORTED_TARGET libmicrohttpd)
target_link_libraries(gelvaro_host_components PRIVATE PkgConfig::MHD)
# The create-player preview's frames are served as PNG pictures.
pkg_check_modules(PNG REQUIRED IMPORTED_TARGET libpng)
target_link_libraries(gelvaro_host_components PRIVATE PkgConfig::PNG)
