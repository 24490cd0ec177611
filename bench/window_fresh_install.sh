#!/usr/bin/env bash
# Benchmark: a fresh install of the benchmark release (bench/bench_release.sh) from a local nginx
# through the window, against velmora-update installing the same release in the same run. The
# window run is build/bench_gui_install under Xvfb with Mesa: velmora-installer's frame loop and
# main screen driving the real core, Install and Accept clicked by XTest. Prints both times and
# their ratio (goal: at most 1.25), the frame times during the window's install (goal: longest at
# most 50 ms) and the CPU seconds per second of the idle main screen after the scan. The window's
# time runs from its start to the end of the install, without the few seconds in which the idle
# screen is measured and the clicks. With WITHOUT_WAKE=1 each round also runs the window with its
# frame waking on X input only, as before it also woke on the download sockets and the
# expansions. ROUNDS=N repeats velmora-update and the window(s) N times in turn on the same
# release and reports each round and the ratio of the best times (a shared machine is noisy).
#
#   bench/window_fresh_install.sh [FILES] [MEGABYTES]      defaults: 320 files, 520 MB
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
. "$root/scripts/loopback_nginx.sh"
. "$root/bench/bench_release.sh"
build=${VELMORA_BUILD:-$root/build}
files=${1:-320}
megabytes=${2:-520}
rounds=${ROUNDS:-1}

export CCACHE_NOHASHDIR=1
cmake -S "$root" -B "$build" >/dev/null
cmake --build "$build" --target velmora-update velmora-publish bench_gui_install -j"$(nproc)" >/dev/null

make_loopback_work velmora-bench

publish_bench_release "$work" "$files" "$megabytes"
start_loopback_nginx "$work/nginx" "$work/www" 2 256 || exit 1
now() { date +%s.%N; }
load() { cut -d' ' -f1-3 /proc/loadavg; }
sync

# Each run installs into WORK/NAME/dest, renamed to WORK/NAME/RELEASE, removed after the check.
# update_run NAME: velmora-update; its wall and CPU seconds go to WORK/NAME.txt.
update_run() {
  local name=$1 start
  rm -rf "${work:?}/$name"
  mkdir -p "$work/$name/dest" "$work/$name/home"
  start=$(now)
  HOME="$work/$name/home" /usr/bin/time -f "%U %S" -o "$work/$name.time" "$build/velmora-update" \
    -path "$work/$name/dest/" --pref:_proxy_host=127.0.0.1 --pref:_proxy_port_int="$port" \
    --accept-terms --timeout=60 >"$work/$name.log"
  awk -v a="$start" -v b="$(now)" '{printf "run_seconds %.3f\ncpu_seconds %.3f\n", b - a, $1 + $2}' \
    "$work/$name.time" >"$work/$name.txt"
}

# window_run NAME [ENV...]: one install through the window; its "bench" lines go to WORK/NAME.txt.
window_run() {
  local name=$1
  shift
  rm -rf "${work:?}/$name"
  mkdir -p "$work/$name/dest" "$work/$name/home"
  env HOME="$work/$name/home" "$@" xvfb-run -a -s "-screen 0 1280x1024x24" \
    "$build/bench_gui_install" -path "$work/$name/dest/" --pref:_proxy_host=127.0.0.1 \
    --pref:_proxy_port_int="$port" >"$work/$name.log" 2>&1 || {
    echo "the window's install failed:" >&2
    tail -5 "$work/$name.log" >&2
    exit 1
  }
  grep '^bench ' "$work/$name.log" | cut -d' ' -f2- >"$work/$name.txt"
  if ! diff -rq "$work/update/$release" "$work/$name/$release" >/dev/null; then
    echo "velmora-update and the window ($name) installed different trees!" >&2
    exit 1
  fi
}
value() { awk -v k="$2" '$1 == k {print $2}' "$work/$1.txt"; }

# best NAME: keeps the smallest run_seconds of NAME's rounds in WORK/NAME.best.
best() {
  local run
  run=$(value "$1" run_seconds)
  if [ ! -f "$work/$1.best" ] || awk -v r="$run" -v b="$(cat "$work/$1.best")" 'BEGIN {exit !(r < b)}'; then
    echo "$run" >"$work/$1.best"
  fi
}

report() {
  local name=$1 label=$2
  printf '%s\n' "-- $label"
  awk -v upd="$(value update run_seconds)" -v run="$(value "$name" run_seconds)" 'BEGIN {
    printf "window install:                       %8.3f s\n", run
    printf "ratio window / velmora-update:        %8.3f   (goal <= 1.25)\n", run / upd }'
  printf 'CPU time of the install:              %8s s (the whole process)\n' \
    "$(value "$name" install_cpu_seconds)"
  printf 'of which start-up, lists and scan:    %8s s, install %s s\n' \
    "$(value "$name" start_to_plan_seconds)" "$(value "$name" install_seconds)"
  printf 'frames during the install:            %8s (%s a second)\n' \
    "$(value "$name" install_frames)" "$(value "$name" install_frames_per_second)"
  printf 'frame ms min / mean / median / p90 / p99: %s / %s / %s / %s / %s\n' \
    "$(value "$name" frame_ms_min)" "$(value "$name" frame_ms_mean)" "$(value "$name" frame_ms_median)" \
    "$(value "$name" frame_ms_p90)" "$(value "$name" frame_ms_p99)"
  printf 'frame ms in wait, routine, showing:   %s, %s, %s (means)\n' \
    "$(value "$name" frame_wait_ms_mean)" "$(value "$name" frame_routine_ms_mean)" \
    "$(value "$name" frame_show_ms_mean)"
  printf 'pixels drawn again per frame:         %8s of %s\n' "$(value "$name" frame_redrawn_pixels_mean)" $((1024 * 768))
  printf 'longest frame:                        %8s ms (goal <= 50), %s frames over 50 ms\n' \
    "$(value "$name" frame_ms_max)" "$(value "$name" frames_over_50ms)"
  printf 'longest frame in wait, routine, showing: %s, %s, %s\n' "$(value "$name" longest_frame_wait_ms)" \
    "$(value "$name" longest_frame_routine_ms)" "$(value "$name" longest_frame_show_ms)"
  printf 'idle main screen:                     %8s CPU s/s, %s frames/s\n' \
    "$(value "$name" idle_cpu_per_second)" "$(value "$name" idle_frames_per_second)"
}

for round in $(seq 1 "$rounds"); do
  echo "== round $round of $rounds (load average $(load))"
  update_run update
  best update
  printf 'velmora-update (baseline):            %8s s, CPU %s s\n' \
    "$(value update run_seconds)" "$(value update cpu_seconds)"
  window_run window
  best window
  report window "the window, waking on X input, the download sockets and the expansions"
  if [ "${WITHOUT_WAKE:-0}" = 1 ]; then
    window_run without_wake VELMORA_BENCH_NO_WAKE=1
    best without_wake
    report without_wake "the window, waking on X input only"
  fi
done
echo "load average after: $(load)"
if [ "$rounds" -gt 1 ]; then
  awk -v u="$(cat "$work/update.best")" -v w="$(cat "$work/window.best")" 'BEGIN {
    printf "best of the rounds: velmora-update %.3f s, window %.3f s, ratio %.3f (goal <= 1.25)\n", u, w, w / u }'
  if [ "${WITHOUT_WAKE:-0}" = 1 ]; then
    awk -v u="$(cat "$work/update.best")" -v w="$(cat "$work/without_wake.best")" 'BEGIN {
      printf "best of the rounds, waking on X input only: window %.3f s, ratio %.3f\n", w, w / u }'
  fi
fi
