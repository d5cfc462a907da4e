#!/usr/bin/env bash
# What the README's two commands install on a machine whose package database holds nothing: the
# start command asks for what building the Linux deliverables needs and for none of the test or
# cross-build packages; the test command asks for everything its stages use. And configuring the
# build as the start command does needs none of the test packages.
#   setup-packages.sh SOURCE_DIR
set -euo pipefail

source_dir=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# What the stages use, by stage.
linux_build=(cmake ninja-build g++ pkg-config juce-modules-source dpf-source libasound2-dev
  libjack-jackd2-dev libfreetype-dev libfontconfig1-dev libx11-dev libxext-dev libxrandr-dev
  libxinerama-dev libxcursor-dev libxcomposite-dev fonts-dejavu-core)
linux_tests=(libgtest-dev libgmock-dev libbenchmark-dev xvfb xauth libxtst-dev midicsv xdotool imagemagick openbox jackd2)
windows=(g++-mingw-w64-x86-64-posix libz-mingw-w64-dev dpkg-dev wine wine64)
sanitizers=(clang libfuzzer-14-dev libclang-rt-14-dev)

# The commands run from a copy of the scripts, so that nothing they go on to do touches the real tree
# or starts the application; the package tools and the build tools only record what they are asked.
mkdir -p "$work/tree" "$work/bin"
cp -r "$source_dir/scripts" "$work/tree/scripts"
record() {
  printf '#!/bin/sh\necho "$*" >>"%s/%s.log"\nexit %s\n' "$work" "$1" "$2" >"$work/bin/$1"
  chmod +x "$work/bin/$1"
}
record dpkg-query 1 # knows no package
record apt-get 0
for tool in cmake ctest xvfb-run; do record "$tool" 0; done
printf '#!/bin/sh\nexec "$@"\n' >"$work/bin/sudo"
chmod +x "$work/bin/sudo"
for helper in build-windows-image-libs test-sanitizers; do
  printf '#!/bin/sh\nexit 0\n' >"$work/tree/scripts/$helper"
done
mkdir -p "$work/tree/tests/windows"
printf '#!/bin/sh\nexit 0\n' >"$work/tree/tests/windows/wine-session"
chmod +x "$work/tree/tests/windows/wine-session"

# The packages one command asks apt-get to install.
requested_by() {
  rm -f "$work/apt-get.log"
  PATH="$work/bin:$PATH" "$work/tree/scripts/$1" >"$work/$1.out" 2>&1 || true
  [ -f "$work/apt-get.log" ] || return 0
  grep '^install ' "$work/apt-get.log" | tr ' ' '\n' | grep -v -e '^-' -e '^install$' | sort -u
}
requested_by start >"$work/start.packages"
requested_by test >"$work/test.packages"

failures=0
fail() {
  echo "$*"
  failures=$((failures + 1))
}
for package in "${linux_build[@]}"; do
  grep -qx "$package" "$work/start.packages" || fail "start does not install $package"
done
for package in "${linux_tests[@]}" "${windows[@]}" "${sanitizers[@]}"; do
  grep -qx "$package" "$work/start.packages" && fail "start installs $package, which only the tests use"
done
for package in "${linux_build[@]}" "${linux_tests[@]}" "${windows[@]}" "${sanitizers[@]}"; do
  grep -qx "$package" "$work/test.packages" || fail "test does not install $package"
done
# Every name asked for is a package this machine, set up by the test command, really has.
while read -r package; do
  [ "$(dpkg-query -W -f='${Status}' "$package" 2>/dev/null)" = "install ok installed" ] ||
    fail "$package, which the test command installs, is not a package of this machine"
done <"$work/test.packages"

# The build as the start command configures it, on a machine without the test libraries.
if ! cmake -S "$source_dir" -B "$work/build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON >"$work/configure.log" 2>&1; then
  cat "$work/configure.log"
  fail "the default build needs a test package"
fi

if [ "$failures" -gt 0 ]; then
  echo "start asked for: $(tr '\n' ' ' <"$work/start.packages")"
  echo "test asked for: $(tr '\n' ' ' <"$work/test.packages")"
  exit 1
fi
echo "start installs $(wc -l <"$work/start.packages") packages, test $(wc -l <"$work/test.packages")"
