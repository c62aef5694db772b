# Cross build for 64-bit Arm with Debian's g++-aarch64-linux-gnu; the tests
# run under qemu-user. Arm libraries (GoogleTest) come from Debian's arm64
# packages in /usr/lib/aarch64-linux-gnu.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)
set(CMAKE_LIBRARY_ARCHITECTURE aarch64-linux-gnu)
set(CMAKE_FIND_ROOT_PATH /usr/aarch64-linux-gnu)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY BOTH)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE BOTH)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE BOTH)
# The tests run on the arm64 C library that Debian's arm64 packages bring
# (libc6:arm64, a dependency of the Arm libraries above), loader included,
# as on an arm64 machine. They must not take the cross toolchain's loader
# (-L /usr/aarch64-linux-gnu): it finds the arm64 libc through the host's
# ld.so.cache, and that loader (libc6-arm64-cross 2.36-8cross1) and the
# updated libc (2.36-9+deb12u*) are different glibc builds whose private
# interface does not match, so pthread_create never returns.
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-aarch64;-L;/)
# pkg-config must describe the Arm libraries, not the build machine's.
set(ENV{PKG_CONFIG_LIBDIR} /usr/lib/aarch64-linux-gnu/pkgconfig:/usr/share/pkgconfig)
