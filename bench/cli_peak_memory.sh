#!/bin/bash
# Peak memory of whole vorncluster runs against the size of their points.
#   bench/cli_peak_memory.sh [BUILD_DIR] [ROWS[,ROWS...]] [EXTRA OPTIONS...]
# For each ROWS (default 1,000,000) writes that many random 2D rows to a temporary CSV and runs
# vorncluster FILE --seed 1 --csv --max-iterations 3 EXTRA... under /usr/bin/time -v, each case
# in a process of its own (a process's peak is the largest of everything it ran), and prints the
# peak resident size, the points' own size (ROWS x 2 doubles) and their ratio, also net of the
# process's own start-up size (a one-row run), and that net peak in bytes per row.
set -euo pipefail
build=${1:-build}
sizes=${2:-1000000}
shift $(( $# > 2 ? 2 : $# ))
bin="$build/cli/vorncluster"
[ -x "$bin" ] || { echo "no $bin: build first" >&2; exit 1; }
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
printf 'x,y\n1,2\n' > "$dir/one.csv"
peak() { /usr/bin/time -f '%M' "$bin" "$@" 2>&1 >/dev/null | tail -n 1; }
base_kb=$(peak "$dir/one.csv" --seed 1 --csv)
IFS=, read -r -a rows_list <<< "$sizes"
for rows in "${rows_list[@]}"; do
  awk -v n="$rows" 'BEGIN { srand(1); print "x,y"; for (i = 0; i < n; i++) printf "%.6f,%.6f\n", rand() * 100, rand() * 100 }' > "$dir/points.csv"
  run_kb=$(peak "$dir/points.csv" --seed 1 --csv --max-iterations 3 "$@")
  points_kb=$(( rows * 16 / 1024 ))
  awk -v r="$rows" -v run="$run_kb" -v base="$base_kb" -v pts="$points_kb" 'BEGIN {
      printf "rows %d: peak %.1f MB, start-up %.1f MB, points %.1f MB\n", r, run / 1024, base / 1024, pts / 1024
      printf "peak / points %.2f, (peak - start-up) / points %.2f\n", run / pts, (run - base) / pts
      printf "(peak - start-up) per row: %.1f bytes (the point itself: 16)\n", (run - base) * 1024 / r }'
  rm -f "$dir/points.csv"
done
