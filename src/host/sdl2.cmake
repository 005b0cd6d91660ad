# The host library alone talks to SDL2 (window, display modes, input devices):
# its headers stay private to src/host, its library reaches the executables
# through the host library's link interface.
find_package(PkgConfig REQUIRED)
pkg_check_modules(SDL2 REQUIRED IMPORTED_TARGET sdl2)
target_link_libraries(gelvaro_host PRIVATE PkgConfig::SDL2)
