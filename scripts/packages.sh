# shellcheck shell=bash
# The Debian packages each kind of build needs; sourced by the scripts.
# Every check installs what it needs from these lists and from nothing else,
# and scripts/check-fresh-root installs each list in a fresh Debian root and
# runs a command there that needs it: a list added here needs its proof
# there, or that check fails.
# shellcheck disable=SC2034
# make: apt-get only recommends it with cmake, and a plain `cmake -S . -B b`
# build (CMake's default generator) needs it. parallel: the dataset test runs
# sy-render's shards under GNU parallel, as its users do. zlib: the PNG
# writer's checksums; libdeflate: a second decoder of its streams in the
# tests.
SY_BUILD_PACKAGES=(cmake ninja-build make g++ pkg-config libgtest-dev libgmock-dev libbenchmark-dev
                   nlohmann-json3-dev libpng-dev zlib1g-dev libdeflate-dev
                   python3 python3-pytest python3-setuptools python3-wheel python3-pip
                   python3-numpy parallel)
# The tests run under `qemu-aarch64 -L /`, which loads the arm64 multiarch
# libraries: the C++ runtime among them, which no -dev package above pulls in.
SY_ARM_PACKAGES=(g++-aarch64-linux-gnu qemu-user libgtest-dev:arm64 libgmock-dev:arm64
                 nlohmann-json3-dev libpng-dev:arm64 zlib1g-dev:arm64 libdeflate-dev:arm64
                 libc6:arm64 libstdc++6:arm64 libgcc-s1:arm64)
SY_CHECK_PACKAGES=(clang-format clang-tidy shellcheck doxygen)
# scripts/check-fuzz: libFuzzer and the sanitizers' runtimes come with
# clang's runtime package, not with clang itself.
SY_FUZZ_PACKAGES=(clang libclang-rt-14-dev)
# scripts/check-tsan: GCC's ThreadSanitizer runtime (g++ brings it today
# through libgcc-12-dev; named so that the check does not rest on that).
SY_TSAN_PACKAGES=(libtsan2)
# scripts/check-valgrind.
SY_VALGRIND_PACKAGES=(valgrind)
# TrackEval as the evaluator's test oracle (evaluator/tests/make-fixtures,
# bench/eval_speed.py): NumPy and SciPy for TrackEval and SORT, and Cython
# with Python's headers to build pycocotools for its MOTS evaluator.
SY_EVAL_ORACLE_PACKAGES=(python3 python3-numpy python3-scipy cython3 python3-dev python3-setuptools gcc)
# scripts/check-fresh-root: a Debian root made from scratch, and a clone of
# the project in it.
SY_FRESH_ROOT_PACKAGES=(debootstrap debian-archive-keyring git)
# What scripts/check-y4m-consumers decodes the stream with.
SY_Y4M_CHECK_PACKAGES=(ffmpeg gstreamer1.0-tools gstreamer1.0-plugins-base gstreamer1.0-plugins-bad python3-opencv)
# What the truth files' readers test reads them back with (python/tests/
# test_truth_files.py): 16-bit id maps through OpenCV and Pillow, the flow
# through cv2.readOpticalFlow; and the PNG frames through Pillow, OpenCV and
# ffmpeg (python/tests/test_png_readers.py).
SY_TRUTH_READER_PACKAGES=(python3-opencv python3-pil python3-numpy python3-pytest ffmpeg)
# sypolygon.torch and its tests (python/tests/test_torch.py): PyTorch (CPU)
# and torchvision, whose detection model the targets are fed to. The tests
# skip without them; scripts/check-fresh-root installs them and runs the
# tests, which must then pass.
SY_TORCH_PACKAGES=(python3-torch python3-torchvision)
# sypolygon.report draws with matplotlib (Agg) and cuts the contact sheet's
# frames with Pillow; its test (python/tests/test_report.py) skips without
# them. scripts/check-report also shows the page in headless Chromium.
SY_REPORT_PACKAGES=(python3-matplotlib python3-pil)
SY_REPORT_BROWSER_PACKAGES=(chromium)
# The GStreamer element (gst/) and its tests: the development files it is
# built with, the tools and plugins its pipelines run (x264enc is in -ugly,
# mp4mux in -good), ffprobe to count the frames of the file they write, and
# Python's GObject bindings for the appsink tests.
SY_GST_PACKAGES=(libgstreamer1.0-dev libgstreamer-plugins-base1.0-dev gstreamer1.0-tools
                 gstreamer1.0-plugins-base gstreamer1.0-plugins-good gstreamer1.0-plugins-ugly
                 ffmpeg python3 python3-gi gir1.2-gstreamer-1.0 gir1.2-gst-plugins-base-1.0)
# scripts/build-debs: Debian's packaging tools and the build dependencies
# that debian/control names (dpkg-buildpackage refuses to start without
# them), and lintian, which checks the packages made.
SY_DEB_BUILD_PACKAGES=(dpkg-dev debhelper dh-python lintian build-essential cmake ninja-build pkg-config python3
                       nlohmann-json3-dev libpng-dev zlib1g-dev libgstreamer1.0-dev libgstreamer-plugins-base1.0-dev)
# bench/bench_png_deflate's candidate compressors beside the PNG writer's
# own (the benchmark leaves them out where they are not installed).
SY_PNG_BENCH_PACKAGES=(libdeflate-dev libisal-dev libspng-dev)
# scripts/check-debs: what it builds and runs the installed packages with
# (the C example through pkg-config, gst-inspect-1.0).
SY_DEB_CHECK_PACKAGES=(gcc libc6-dev pkg-config gstreamer1.0-tools)
# scripts/check-slurm: a single-node Slurm cluster (controller, node daemon,
# client commands) and munge, which authenticates its daemons to each other.
SY_SLURM_PACKAGES=(slurm-wlm munge)
