# shellcheck shell=bash
# The Debian packages each kind of build needs; sourced by the scripts.
# shellcheck disable=SC2034
# make: the install test builds its consumer with CMake's default generator,
# as a user would, and apt-get only recommends make with cmake.
SY_BUILD_PACKAGES=(cmake ninja-build make g++ pkg-config libgtest-dev libgmock-dev libbenchmark-dev
                   libpolyclipping-dev nlohmann-json3-dev)
SY_ARM_PACKAGES=(g++-aarch64-linux-gnu qemu-user libgtest-dev:arm64 libgmock-dev:arm64
                 libpolyclipping-dev:arm64 nlohmann-json3-dev)
SY_CHECK_PACKAGES=(clang-format clang-tidy shellcheck)
# scripts/check-fresh-root: a Debian root made from scratch, and a clone of
# the project in it.
SY_FRESH_ROOT_PACKAGES=(debootstrap debian-archive-keyring git)
