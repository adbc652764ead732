#!/usr/bin/env bash
# Runs one fuzz target for a given time:  scripts/fuzz.sh TARGET SECONDS [libFuzzer options]
# TARGET is bmp, archive or interface. Builds the targets with clang, AddressSanitizer and
# UndefinedBehaviorSanitizer in build-fuzz/, starts from the seed corpus fuzz/corpus/TARGET
# and keeps what it learns in build-fuzz/corpus/TARGET (the seed corpus stays small). A
# finding is written to build-fuzz/findings/TARGET/ and ends the run with a failure; copy it
# into fuzz/corpus/TARGET/ as a regression case once it is fixed.
set -euo pipefail
cd "$(dirname "$0")/.."

if [[ $# -lt 2 ]]; then
  echo "usage: $0 bmp|archive|interface SECONDS [libFuzzer options]" >&2
  exit 2
fi
target=$1
seconds=$2
shift 2
case "$target" in
  bmp | archive | interface) ;;
  *) echo "unknown target '$target' (bmp, archive or interface)" >&2; exit 2 ;;
esac

cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang \
  -DCMAKE_CXX_COMPILER=clang++ -DKOBU_SANITIZE=ON -DKOBU_FUZZ=ON -DKOBU_WITH_SDL=OFF >/dev/null
ninja -C build-fuzz -j "${KOBU_FUZZ_BUILD_JOBS:-4}" "fuzz_$target"

work=build-fuzz/corpus/$target
findings=build-fuzz/findings/$target
mkdir -p "$work" "$findings"
export ASAN_OPTIONS=abort_on_error=1:detect_leaks=1:strict_string_checks=1
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
export LSAN_OPTIONS=suppressions=$PWD/fuzz/lsan.supp
# One process, one worker: the machine is shared.
exec "build-fuzz/fuzz/fuzz_$target" "$work" "fuzz/corpus/$target" -max_total_time="$seconds" \
  -artifact_prefix="$findings/" -rss_limit_mb=4096 -timeout=30 -print_final_stats=1 "$@"
