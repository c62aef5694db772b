# The Debian packages each kind of build needs; sourced by the scripts.
# shellcheck disable=SC2034
SY_BUILD_PACKAGES=(cmake ninja-build g++ pkg-config libgtest-dev libgmock-dev libbenchmark-dev
                   libpolyclipping-dev nlohmann-json3-dev)
SY_ARM_PACKAGES=(g++-aarch64-linux-gnu qemu-user libgtest-dev:arm64 libgmock-dev:arm64
                 libpolyclipping-dev:arm64 nlohmann-json3-dev)
SY_CHECK_PACKAGES=(clang-format clang-tidy)
# The GStreamer element (gst/) and its tests: the development files it is
# built with, the tools and plugins its pipelines run (x264enc is in -ugly,
# mp4mux in -good), ffprobe to count the frames of the file they write, and
# Python's GObject bindings for the appsink tests.
SY_GST_PACKAGES=(libgstreamer1.0-dev libgstreamer-plugins-base1.0-dev gstreamer1.0-tools
                 gstreamer1.0-plugins-base gstreamer1.0-plugins-good gstreamer1.0-plugins-ugly
                 ffmpeg python3 python3-gi gir1.2-gstreamer-1.0 gir1.2-gst-plugins-base-1.0)
