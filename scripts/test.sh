#!/usr/bin/env bash
# Builds and runs every test: a normal build, a 32-bit build (headless, with the hosts' records
# in their 32-bit layout), then an AddressSanitizer + UndefinedBehaviorSanitizer build in which
# any sanitizer report fails the run, and last the fuzz targets as scripts/fuzz.sh builds them
# (clang), each fed its seed corpus once, so that the fuzz build cannot quietly stop compiling.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh

jobs=$(nproc)

echo "== normal build"
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$jobs"
ctest --test-dir build --output-on-failure -j "$jobs"
echo "== end-to-end tests on a virtual X server"
KOBU_E2E_REQUIRE_DISPLAY=1 scripts/with-xvfb.sh ctest --test-dir build --output-on-failure -R e2e
echo "== end-to-end tests on a 16-bit virtual X server (window surfaces of another pixel format)"
KOBU_XVFB_SCREEN=1280x1024x16 KOBU_E2E_REQUIRE_DISPLAY=1 scripts/with-xvfb.sh \
  ctest --test-dir build --output-on-failure -R e2e

echo "== 32-bit build"
cmake -S . -B build-m32 -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_TOOLCHAIN_FILE=cmake/i386-linux.cmake -DKOBU_WITH_SDL=OFF >/dev/null
cmake --build build-m32 -j "$jobs"
# Headless only: no test of this build may find a display to open a window on.
env -u DISPLAY -u WAYLAND_DISPLAY ctest --test-dir build-m32 --output-on-failure -j "$jobs" -E e2e

echo "== sanitizer build"
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKOBU_SANITIZE=ON >/dev/null
cmake --build build-asan -j "$jobs"
export ASAN_OPTIONS=abort_on_error=1:detect_leaks=1:strict_string_checks=1
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
ctest --test-dir build-asan --output-on-failure -j "$jobs"
echo "== end-to-end tests on a virtual X server, sanitizer build"
KOBU_E2E_REQUIRE_DISPLAY=1 scripts/with-xvfb.sh ctest --test-dir build-asan --output-on-failure -R e2e

echo "== fuzz targets (clang with the sanitizers), each fed its seed corpus once"
cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang \
  -DCMAKE_CXX_COMPILER=clang++ -DKOBU_SANITIZE=ON -DKOBU_FUZZ=ON -DKOBU_WITH_SDL=OFF >/dev/null
fuzz_targets=(bmp archive interface)
cmake --build build-fuzz -j "$jobs" --target "${fuzz_targets[@]/#/fuzz_}"
export LSAN_OPTIONS=suppressions=$PWD/fuzz/lsan.supp
for target in "${fuzz_targets[@]}"; do
  "build-fuzz/fuzz/fuzz_$target" -runs=0 "fuzz/corpus/$target"
done
