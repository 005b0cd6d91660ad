# The device draws with OpenGL through the vendor-neutral library and gets its
# contexts from EGL (Mesa's surfaceless platform); both stay private to it.
find_package(PkgConfig REQUIRED)
pkg_check_modules(GELVARO_GL REQUIRED IMPORTED_TARGET opengl egl)
target_link_libraries(gelvaro_host_d3d8 PRIVATE PkgConfig::GELVARO_GL)
