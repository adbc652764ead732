#!/usr/bin/env bash
# Frame composition against its peers: the engine (headless backend, driven through its
# exports), pygame's LayeredDirty, a plain SDL2 program that blits every sprite each frame, and
# the memory limit (memcpy of the window bytes a frame changes). Prints one table.
#
#   scripts/bench-peers.sh                 every scene, each program run REPEATS times (3)
#   REPEATS=1 scripts/bench-peers.sh sparse dense
#
# Times are medians over frames of one run, then the median over the runs. Installs
# python3-pygame when it is missing; builds in build/ (BUILD_DIR to change it).
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${BUILD_DIR:-$root/build}"
repeats="${REPEATS:-3}"
frames="${FRAMES:-200}"
python=/usr/bin/python3

if ! "$python" -c 'import pygame' >/dev/null 2>&1; then
  if [ "$(id -u)" -eq 0 ]; then
    DEBIAN_FRONTEND=noninteractive apt-get install -y python3-pygame >/dev/null
  else
    sudo DEBIAN_FRONTEND=noninteractive apt-get install -y python3-pygame >/dev/null
  fi
fi

[ -f "$build/build.ninja" ] || cmake -S "$root" -B "$build" -G Ninja >/dev/null
ninja -C "$build" -j"${JOBS:-4}" kobu-bench-peers kobu-bench-sdl >/dev/null

scenes=("$@")
[ ${#scenes[@]} -gt 0 ] || scenes=(sparse dense animation scroll scale-100 scale-1000 scale-10000 scale-100000)

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
"$build/bench/peers/kobu-bench-peers" write "$work" "$frames" "${scenes[@]}"

results="$work/results"
for ((run = 1; run <= repeats; ++run)); do
  echo "run $run of $repeats ..." >&2
  # A scene's programs run one right after another: the machine's other work comes and goes
  # within seconds, and the ratios are fairer where all of them meet it alike.
  for scene in "${scenes[@]}"; do
    "$build/bench/peers/kobu-bench-peers" run "$work" "$frames" "$scene" >>"$results"
    "$build/bench/peers/kobu-bench-sdl" "$work" "$scene" >>"$results"
    # pygame takes minutes to set up 100,000 sprites: once is enough there.
    if [ "$scene" != scale-100000 ] || [ "$run" -eq 1 ]; then
      "$python" "$root/bench/peers/pygame_peer.py" "$work" "$scene" >>"$results"
    fi
  done
done

"$python" - "$results" "${scenes[@]}" <<'EOF'
import statistics, sys
times, extra = {}, {}
details = []
for line in open(sys.argv[1]):
    w = line.split()
    if w[0] in ("pixels", "needed", "rows", "tail", "split"):
        details.append(line.rstrip())
        continue
    times.setdefault((w[0], w[1]), []).append(float(w[2]))
    if w[0] == "engine":
        extra.setdefault(w[1], []).append((int(w[4]), int(w[5])))
    if w[0] == "limit":
        extra.setdefault(w[1] + "/px", []).append(int(w[3]))
def t(who, scene):
    v = times.get((who, scene))
    return statistics.median(v) if v else float("nan")
print("%-13s %10s %10s %10s %10s | %9s %9s %9s | %9s %s" % (
    "scene", "engine ms", "pygame ms", "SDL ms", "limit ms",
    "pygame/us", "SDL/us", "us/limit", "px/frame", "allocations in steady frames"))
print("(times: median ms per frame; pygame/us and SDL/us: how many times our time they take;")
print(" us/limit: our time over the memory limit's; px/frame: window pixels a frame changes)")
for scene in sys.argv[2:]:
    e, p, s, l = t("engine", scene), t("pygame", scene), t("sdl", scene), t("limit", scene)
    allocs = extra.get(scene, [(0, 0)])
    px = extra.get(scene + "/px", [0])[0]
    print("%-13s %10.5f %10.5f %10.5f %10.5f | %8.1fx %8.1fx %8.1fx | %9d %d in %d" % (
        scene, e, p, s, l, p / e, s / e, e / l, px, sum(a for a, _ in allocs), sum(f for _, f in allocs)))
print()
print("each run's time (median ms per frame), in the order of the runs: a run the machine's other")
print("work slowed stands out here")
for scene in sys.argv[2:]:
    runs = lambda who: " ".join("%.5f" % v for v in times.get((who, scene), [])) or "-"
    print("  %-13s engine %s | pygame %s | SDL %s" % (scene, runs("engine"), runs("pygame"), runs("sdl")))
print()
print("per frame (last run): pixels the engine restored, drew into the workspace, copied to the")
print("screen picture and to the window; sprites whose boxes meet the area the frame changes; the")
print("limit's bytes copied where they lie in a window's rows; the engine's time in the changes and in")
print("Kobu_Update, and its slowest frames:")
seen = {}
for d in details:
    seen[" ".join(d.split()[:3])] = d
for d in seen.values():
    print("  " + d)
EOF
