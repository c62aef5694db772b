#!/usr/bin/env bash
# check_install.sh BUILD_DIR SOURCE_DIR WORK_DIR
# Installs the build into a scratch prefix, then builds and runs the tiny
# consumer against it twice: through find_package and through pkg-config.
set -euo pipefail
build=$1 source=$2 work=$3
rm -rf "$work"
mkdir -p "$work"
prefix="$work/prefix"
cmake --install "$build" --prefix "$prefix" >/dev/null
libdir=$(find "$prefix" -name 'libsypolygon.so.0' -printf '%h\n' | head -n 1)
export LD_LIBRARY_PATH="$libdir${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}"

cmake -S "$source/tests/install/consumer" -B "$work/cmake" -DCMAKE_PREFIX_PATH="$prefix" >/dev/null
cmake --build "$work/cmake" >/dev/null
"$work/cmake/consumer"

# The .pc file names the prefix it was configured with; point pkg-config at
# the scratch prefix instead.
export PKG_CONFIG_PATH="$libdir/pkgconfig"
flags=$(pkg-config --define-variable=prefix="$prefix" --cflags --libs sypolygon)
# shellcheck disable=SC2086
cc -std=c99 -Wall -Werror "$source/tests/install/consumer/consumer.c" -o "$work/consumer-pc" $flags
"$work/consumer-pc"
echo "installed tree works through find_package and pkg-config"
