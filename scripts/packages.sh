# The Debian packages each kind of build needs; sourced by the scripts.
# shellcheck disable=SC2034
SY_BUILD_PACKAGES=(cmake ninja-build g++ pkg-config libgtest-dev libgmock-dev libbenchmark-dev
                   libpolyclipping-dev nlohmann-json3-dev libpng-dev)
SY_ARM_PACKAGES=(g++-aarch64-linux-gnu qemu-user libgtest-dev:arm64 libgmock-dev:arm64
                 libpolyclipping-dev:arm64 nlohmann-json3-dev libpng-dev:arm64)
SY_CHECK_PACKAGES=(clang-format clang-tidy)
# What scripts/check-y4m-consumers decodes the stream with.
SY_Y4M_CHECK_PACKAGES=(ffmpeg gstreamer1.0-tools gstreamer1.0-plugins-base gstreamer1.0-plugins-bad python3-opencv)
