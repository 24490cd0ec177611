#!/usr/bin/env bash
# Benchmark: the whole of `velmora-update --dry-run` over an installation that is already
# current (1,000 files, about 1 GB, page cache warm), against md5sum over the same files in the
# same run. The program fetches the server list and the manifest from a local nginx, signs every
# file and prints its plan; md5sum only signs. Prints each round's wall times, the best and
# worst ratio (goal: at most 0.65 on 2 cores), the CPU time of both and the load average before
# and after. The kernel shares the processors between sessions before threads, so while other
# sessions keep the machine busy a program gains little from its second worker: measure when the
# load is low.
#
#   bench/update_dry_run.sh [ROUNDS] [FILES] [MEGABYTES]      defaults: 5 rounds, 1000 files, 1000 MB
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
. "$root/scripts/loopback_nginx.sh"
build=${VELMORA_BUILD:-$root/build}
rounds=${1:-5}
files=${2:-1000}
megabytes=${3:-1000}

cmake -S "$root" -B "$build" >/dev/null
cmake --build "$build" --target velmora-update velmora-publish -j2 >/dev/null

make_loopback_work velmora-dryrun-bench

release="Velmora 9.00 Dry-Run Bench"
dest="$work/dest/Velmora 9"
rel_dir="$work/www/updates/$release"
mkdir -p "$dest" "$rel_dir" "$work/home"

# ---- an installation that is already current, and its release's manifest -----------------------
echo "Writing $files files, $megabytes MB ..."
average=$((megabytes * 1000000 / files))
for i in $(seq 0 $((files - 1))); do
  folder="$dest/Folder $((i % 20))"
  mkdir -p "$folder"
  # Sizes spread from half to one and a half times the average, the same in every run.
  size=$((average / 2 + (i * 7919 % 1000) * average / 1000))
  head -c "$size" /dev/urandom >"$folder/file_$i.dat"
done
(cd "$dest" && find . -type f -print0 | sort -z) >"$work/files.list"
{
  printf 'I\n900 version\nINSTALLER\n'
  (cd "$dest" && xargs -0 md5sum -- <"$work/files.list") | sort -k2 | while read -r sum path; do
    path=${path#./}
    kb=$((($(stat -c %s "$dest/$path") + 999) / 1000))
    printf 'DIR Velmora 9/%s/\nFILE 0 0 0 %d %d %s %s\n' "$(dirname "$path")" "$kb" "$kb" "$sum" "$(basename "$path")"
  done
} >"$work/directory.txt"
(cd "$work" && zip -q -j "$rel_dir/directory.txt.zip" directory.txt)
"$build/velmora-publish" serverlist --out="$work/www/serverlist9.txt" --release="$release" \
  --server="dl1.velmora.example|/updates/|Bench server" >/dev/null

# ---- nginx on a free loopback port ------------------------------------------------------------
start_loopback_nginx "$work/nginx" "$work/www" 1 64 || exit 1

# ---- rounds -------------------------------------------------------------------------------------
md5sum_command=(sh -c 'cd "$1" && xargs -0 md5sum -- <"$2"' md5sum "$dest" "$work/files.list")
update_command=(env HOME="$work/home" "$build/velmora-update" -path "$dest/"
  --pref:_proxy_host=127.0.0.1 --pref:_proxy_port_int="$port" --dry-run --timeout=30)

"${md5sum_command[@]}" >/dev/null  # warms the page cache
"${update_command[@]}" >"$work/update.out"
if ! grep -q ": 0 to fetch, 0 to delete, 0 changed locally, $files current;" "$work/update.out"; then
  echo "velmora-update did not find the installation current:" >&2
  tail -5 "$work/update.out" >&2
  exit 1
fi

echo "load before: $(cut -d' ' -f1-3 /proc/loadavg)"
# Runs a command with its output in update.out; prints its wall time and its user and system
# CPU seconds.
timed() { /usr/bin/time -f "%e %U %S" -o "$work/time.txt" "$@" >"$work/update.out"; cat "$work/time.txt"; }
cpu() { awk -v a="$1" -v b="$2" 'BEGIN {printf "%.2f", a + b}'; }
ratios=()
for round in $(seq 1 "$rounds"); do
  read -r md5 md5_user md5_sys < <(timed "${md5sum_command[@]}")
  read -r upd upd_user upd_sys < <(timed "${update_command[@]}")
  ratio=$(awk -v u="$upd" -v m="$md5" 'BEGIN {printf "%.3f", u / m}')
  ratios+=("$ratio")
  echo "round $round: md5sum $md5 s (cpu $(cpu "$md5_user" "$md5_sys") s)," \
    "velmora-update --dry-run $upd s (cpu $(cpu "$upd_user" "$upd_sys") s), ratio $ratio"
done
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"
printf '%s\n' "${ratios[@]}" | sort -n | awk -v n="$rounds" '
  { r[NR] = $1 } END {
    printf "velmora-update --dry-run / md5sum: best %.3f, median %.3f, worst %.3f over %d rounds (goal at most 0.65 on 2 cores)\n",
      r[1], r[int((NR + 1) / 2)], r[NR], n }'
