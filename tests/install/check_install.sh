#!/usr/bin/env bash
# check_install.sh BUILD_DIR SOURCE_DIR WORK_DIR [sy-render]
# Installs the build into a scratch prefix and moves the installed tree
# elsewhere, as a user may. Then, with no LD_LIBRARY_PATH, it builds the
# README's C and C++ examples against the moved tree with the README's own
# lines for a prefix of one's own (pkg-config and find_package), runs them,
# and runs the installed sy-render when the build has it (the fourth
# argument). SY_PLATFORM_LIBRARIES names the
# stand-ins, separated by spaces (the test sets it from the build's list).
set -euo pipefail
build=$1 source=$2 work=$3 tools=${4:-}
unset LD_LIBRARY_PATH
rm -rf "$work"
mkdir -p "$work"

fail() {
    echo "check_install: $*" >&2
    exit 1
}

cmake --install "$build" --prefix "$work/staged" >/dev/null
# Nothing in the tree may name the prefix it was installed to.
mv "$work/staged" "$work/moved"
tree=$work/moved

libdir=$(find "$tree" -name 'libsypolygon.so.0' -printf '%h\n')
[[ -n $libdir ]] || fail "no libsypolygon.so.0 in the installed tree"
# The stand-ins keep their generic names, so they stay out of the library
# directory, in a private one that libsypolygon's RUNPATH names.
strays=$(find "$libdir" -maxdepth 1 -name 'lib*.so*' ! -name 'libsypolygon.so*' -printf '%f ')
[[ -z $strays ]] || fail "libraries other than libsypolygon in $libdir: $strays"
read -ra siblings <<<"${SY_PLATFORM_LIBRARIES:?set SY_PLATFORM_LIBRARIES to the names of the stand-ins}"
for lib in "${siblings[@]}"; do
    [[ -e $libdir/sypolygon/platform/lib$lib.so.0 ]] || fail "lib$lib.so.0 is not in $libdir/sypolygon/platform"
done

# The consumer is the README's examples, taken from it so the two cannot part.
consumer=$work/consumer
mkdir -p "$consumer"
cp "$source/tests/install/consumer/CMakeLists.txt" "$consumer/"
readme_block() { # the first fenced block of the given language
    awk -v fence="\`\`\`$1" '$0 == fence { inside = 1; next } inside && $0 == "```" { exit } inside { print }' \
        "$source/README.md"
}
readme_block c >"$consumer/example.c"
readme_block cpp >"$consumer/example.cpp"
[[ -s $consumer/example.c && -s $consumer/example.cpp ]] || fail "README.md lacks its C or C++ example"
# The README's build lines for an installed tree under a prefix P.
awk '/^<!-- prefix-build:/ { marked = 1; next } marked && $0 == "```sh" { inside = 1; next }
     inside && $0 == "```" { exit } inside { print }' "$source/README.md" >"$work/prefix-build.sh"
[[ -s $work/prefix-build.sh ]] || fail "README.md lacks its build lines for a prefix"

# Runs an example in a directory of its own, left in $dir, and checks the
# frame it saves.
run_example() {
    local program=$1 frame=$2 header=$3 size=$4
    dir=$(mktemp -d "$work/run.XXXXXX")
    (cd "$dir" && "$program" >/dev/null) || fail "$program failed"
    cmp -s -n "${#header}" <(printf '%s' "$header") "$dir/$frame" || fail "$program: $frame lacks its netpbm header"
    [[ $(stat -c %s "$dir/$frame") == "$size" ]] || fail "$program: $frame is not $size bytes"
}
check_examples() {
    local dir
    run_example "$1" frame.ppm $'P6\n640 480\n255\n' $((15 + 640 * 480 * 3))
    # The C example paints on a neutral frame: its corner is black, not the
    # green of a new Y/Cb/Cr image's zero chroma.
    [[ $(od -An -tu1 -j15 -N3 "$dir/frame.ppm" | tr -s ' ') == " 0 0 0" ]] ||
        fail "$1: the frame's corner is not black"
    run_example "$2" frame.pgm $'P5\n160 160\n255\n' $((15 + 160 * 160))
}

# Exactly the README's lines, in the consumer's folder, with P the moved tree
# and nothing else in the environment to help.
(cd "$consumer" && P=$tree bash -euo pipefail "$work/prefix-build.sh" >/dev/null) ||
    fail "the README's build lines for a prefix failed"
check_examples "$consumer/example" "$consumer/example_cpp"
check_examples "$consumer/build/example_c" "$consumer/build/example_cpp"

# The examples build without a warning, in C99 and C++20.
export PKG_CONFIG_PATH
PKG_CONFIG_PATH=$(dirname "$(find "$tree" -name sypolygon.pc)")
flags="$(pkg-config --cflags --libs sypolygon) -Wl,-rpath,$(pkg-config --variable=libdir sypolygon)"
# shellcheck disable=SC2086
cc -std=c99 -Wall -Wextra -Wpedantic -Werror "$consumer/example.c" -o "$work/example_c-pc" $flags
# shellcheck disable=SC2086
c++ -std=c++20 -Wall -Wextra -Wpedantic -Werror "$consumer/example.cpp" -o "$work/example_cpp-pc" $flags
check_examples "$work/example_c-pc" "$work/example_cpp-pc"

if [[ $tools != sy-render ]]; then
    echo "the moved installed tree works through find_package and pkg-config"
    exit 0
fi
# The installed program finds its libraries from where it lies.
render=$work/render
mkdir -p "$render"
out=$render/seq
"$tree/bin/sy-render" --frames 2 --quiet --out-dir "$out" || fail "the installed sy-render failed"
[[ -s $out/gt/gt.txt && -s $out/img1/000002.png && -s $out/overlay/000002.png && -s $out/seqinfo.ini ]] ||
    fail "the installed sy-render left no frames or ground truth in $render"
# And the installed sy-eval scores that run's truth, as a tracker writes it, at 100.
cut -d, -f1-6 "$out/gt/gt.txt" | sed 's/$/,1,-1,-1,-1/' >"$render/truth.txt"
"$tree/bin/sy-eval" --quiet "$out" "$render/truth.txt" || fail "the installed sy-eval failed"
[[ $(sed -n 2p "$render/pedestrian_summary.txt") == "100 100 "* ]] ||
    fail "the installed sy-eval did not score the truth at 100 in $render/pedestrian_summary.txt"
echo "the moved installed tree works through find_package and pkg-config, and its sy-render and sy-eval run"
