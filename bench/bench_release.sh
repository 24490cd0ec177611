# Sourced by the install benchmarks: publishes the benchmark release into a web root. After
#   publish_bench_release WORK FILES MEGABYTES
# (with $build the build folder) WORK/www holds the server list and the release "$release"
# (published in $rel_dir) made from a sample tree of FILES files and MEGABYTES MB in
# WORK/source, plus one scenery tile of 100 MB, packed as 7z like all scenery.
publish_bench_release() {
  local work=$1 files=$2 megabytes=$3
  release="Velmora 9.00 Beta-25"
  rel_dir="$work/www/updates/$release"
  echo "Publishing a sample release: $files files, $megabytes MB ..."
  "$build/velmora-publish" sample --out="$work/source/Velmora 9" --files="$files" --megabytes="$megabytes" --seed=1
  # One large scenery tile: half noise, half repeated text, so it packs about as real data does.
  local tile="$work/source/Velmora 9/Global Scenery/Terrain/+50-010/+50-010.dsf"
  mkdir -p "$(dirname "$tile")"
  seq 1 20000 | sed 's/.*/terrain mesh vertex & 0.25000 -12.5 runway beacon/' >"$work/text"
  for _ in $(seq 1 50); do
    head -c 1000000 /dev/urandom
    cat "$work/text"
  done >"$tile"
  rm "$work/text"
  mkdir -p "$work/www/updates"
  "$build/velmora-publish" release --source="$work/source/Velmora 9" --out="$rel_dir" \
    --platform=Velmora-linux=3 --platform=Velmora.exe=2 '--platform=Velmora.app/*=1' >/dev/null
  "$build/velmora-publish" serverlist --out="$work/www/serverlist9.txt" --release="$release" \
    --server="dl1.velmora.example|/updates/|Bench server" >/dev/null
}
