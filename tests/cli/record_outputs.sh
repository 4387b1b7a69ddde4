#!/bin/bash
# Records the batch front-end's outputs over a table of seeded commands, one folder per command
# (stdout, stderr, exit status, and the PNG when the command paints one), so that two builds can
# be compared byte for byte:
#   tests/cli/record_outputs.sh BUILD_DIR OUT_DIR
#   diff -r OUT_BEFORE OUT_AFTER
# The elapsed time is the one figure that differs between runs: it is blanked in the text and
# JSON reports.
set -uo pipefail
build=${1:?build folder}
out=${2:?output folder}
bin="$(cd "$build" && pwd)/cli/vorncluster"
[ -x "$bin" ] || { echo "no $bin: build first" >&2; exit 1; }
mkdir -p "$out"
out=$(cd "$out" && pwd)
data="$out/data"
mkdir -p "$data"
# Inputs made here, so that the table needs no files of its own.
awk 'BEGIN { srand(11); print "x,y"; for (i = 0; i < 400; i++) printf "%.4f,%.4f\n", rand() * 10 - 3, rand() * 8 }' > "$data/p2.csv"
awk 'BEGIN { srand(12); print "a,b,c"; for (i = 0; i < 300; i++) printf "%.3f,%.3f,%.3f\n", rand() * 5, rand() * 5 - 2, rand() * 3 }' > "$data/p3.csv"
awk 'BEGIN { srand(13); print "id;u;v;name"; for (i = 0; i < 120; i++) printf "%d;%.2f;%.2f;n%d\n", i, rand() * 4, rand() * 4, i }' | sed 's/\./,/g' > "$data/semi.csv"
printf 'x,y\n1,2\n3,1e308\n-1e308,5\n6,7\n8,9\n' > "$data/inf.csv"
printf 'x,y\n' > "$data/empty.csv"
printf 'x,y\n1,2\n3,abc\n' > "$data/bad.csv"
printf 'x,y\n1,1\n1,1\n1,1\n' > "$data/same.csv"

cases=(
  "help|--help"
  "km-iris0|--iris 0 --seed 1"
  "km-iris1-json|--iris 1 --seed 2 --json"
  "km-iris2-csv|--iris 2 --seed 3 --csv"
  "km-iris3-3d|--iris 3 --3d --seed 4"
  "km-iris4-3d-json|--iris 4 --3d --seed 5 --json"
  "km-p2-sq|P2 --seed 6 --distance squared-euclidean --clusters 4"
  "km-p2-man-json|P2 --seed 7 --distance manhattan --clusters 6 --json"
  "km-p2-mink|P2 --seed 8 --distance minkowski --lambda 1.5"
  "km-p2-mink-neg|P2 --seed 8 --distance minkowski --lambda -2 --json"
  "km-p2-sor|P2 --seed 9 --distance sorensen"
  "km-p2-cheb-csv|P2 --seed 10 --distance chebyshev --csv --with-input"
  "km-p2-std-csv|P2 --seed 10 --standardize --csv --with-input"
  "km-p2-std-json|P2 --seed 10 --standardize --json"
  "km-p2-noind|P2 --seed 11 --no-indices"
  "km-p2-noind-json|P2 --seed 11 --no-indices --json"
  "km-p2-iter|P2 --seed 12 --max-iterations 2 --json"
  "km-p2-k1|P2 --seed 12 --clusters 1"
  "km-p3|P3 --seed 13"
  "km-p3-json|P3 --seed 14 --distance chebyshev --json"
  "km-p3-csv|P3 --seed 15 --distance manhattan --csv --with-input"
  "km-p3-cols|P3 --seed 15 --columns c,a"
  "km-semi|SEMI --decimal-comma --columns u,v --seed 16 --csv --with-input"
  "km-semi3|SEMI --columns 2,3,1 --seed 16 --json"
  "km-inf|INF --seed 17"
  "km-inf-json|INF --seed 17 --json"
  "km-same|SAME --seed 18 --clusters 3 --json"
  "km-random|--random 500 --seed 19"
  "km-random-3d-json|--random 300 --3d --seed 20 --distance sorensen --json"
  "km-stdin|- --seed 21 --csv"
  "h-none|P2 --method hierarchical --seed 1"
  "h-single-json|P2 --method hierarchical --linkage single --clusters 3 --json"
  "h-complete|P2 --method hierarchical --linkage complete --distance manhattan"
  "h-average-csv|P2 --method hierarchical --linkage average --csv"
  "h-ward-json|P2 --method hierarchical --linkage ward --clusters 7 --json"
  "h-ward-3d|P3 --method hierarchical --linkage ward --distance squared-euclidean"
  "h-iris-mink-json|--iris 2 --method hierarchical --distance minkowski --lambda 3 --clusters 4 --json"
  "h-iris-3d-sor|--iris 1 --3d --method hierarchical --linkage average --distance sorensen"
  "h-inf-json|INF --method hierarchical --json"
  "qt-p2|P2 --method qt --qt-max-diameter 1.2"
  "qt-p2-json|P2 --method qt --qt-max-diameter 0.8 --qt-min-count 3 --json"
  "qt-p2-csv|P2 --method qt --qt-max-diameter 0.8 --qt-min-count 3 --csv --with-input"
  "qt-p3-cheb|P3 --method qt --distance chebyshev --qt-max-diameter 1"
  "qt-iris-json|--iris 0 --method qt --qt-max-diameter 0.5 --json"
  "qt-iris3d|--iris 4 --3d --method qt --qt-max-diameter 0.7 --distance manhattan"
  "qt-inf|INF --method qt --qt-max-diameter 3 --json"
  "warn-linkage|P2 --seed 1 --linkage ward --qt-min-count 2 --centers --size 100x100"
  "warn-clusters-qt|P2 --method qt --clusters 3 --max-iterations 4 --fill clusters --opengl --no-bounds --centroids"
  "warn-h|P2 --method hierarchical --max-iterations 3 --qt-max-diameter 2"
  "png-km|P2 --seed 2 --png OUT/km.png --size 320x240"
  "png-km-fill|P2 --seed 2 --png OUT/kmfill.png --size 320x240 --fill clusters --centers --centroids"
  "png-h-3d|P3 --method hierarchical --linkage ward --png OUT/h3d.png --size 300x300 --centers"
  "png-qt|P2 --method qt --qt-max-diameter 1 --png OUT/qt.png --size 300x200 --fill clusters"
  "png-qt-nob|P2 --method qt --qt-max-diameter 1 --png OUT/qtnob.png --no-bounds --centroids --size 200x200"
  "png-iris|--iris 0 --seed 3 --png OUT/iris.png --size 400x300 --json"
  "png-iris3d|--iris 2 --3d --seed 3 --png OUT/iris3d.png --size 400x300 --fill tool"
  "err-noinput|--seed 1"
  "err-unknown|--iris 0 --bogus"
  "err-lambda0|P2 --distance minkowski --lambda 1e-50"
  "err-lambda-zero|P2 --distance minkowski --lambda 0"
  "err-distance|P2 --distance cosine"
  "err-method|P2 --method dbscan"
  "err-clusters|P2 --clusters 0"
  "err-clusters-text|P2 --clusters x"
  "err-missing|NOFILE"
  "err-dir|DIR"
  "err-empty|EMPTY"
  "err-bad|BAD"
  "err-withinput|P2 --with-input"
  "err-jsoncsv|P2 --json --csv"
  "err-two|P2 --iris 0"
  "err-columns|P2 --columns 1"
  "err-columns-iris|--iris 0 --columns 1,2"
  "err-size|P2 --png OUT/x.png --size 10x10"
  "err-fill|P2 --fill blue"
  "err-png-dir|P2 --png DIR/"
  "err-flag-value|P2 --json=1"
  "err-value-missing|P2 --seed"
  "err-iris|--iris 9"
)

for entry in "${cases[@]}"; do
  name=${entry%%|*}
  args=${entry#*|}
  dir="$out/$name"
  mkdir -p "$dir"
  args=${args//P2/$data/p2.csv}
  args=${args//P3/$data/p3.csv}
  args=${args//SEMI/$data/semi.csv}
  args=${args//INF/$data/inf.csv}
  args=${args//SAME/$data/same.csv}
  args=${args//EMPTY/$data/empty.csv}
  args=${args//BAD/$data/bad.csv}
  args=${args//NOFILE/$data/none.csv}
  args=${args//DIR/$data}
  args=${args//OUT/$dir}
  # shellcheck disable=SC2086
  (cd "$dir" && QT_QPA_PLATFORM=offscreen "$bin" $args < "$data/p2.csv" > stdout 2> stderr; echo $? > status)
  sed -i -E 's/^elapsed: .* ms$/elapsed: X ms/; s/^\{"elapsedMs": [^,]*/{"elapsedMs": X/' "$dir/stdout"
  # Paths differ between two recordings: name them by their place.
  sed -i "s#$out#OUT#g" "$dir/stderr" "$dir/stdout"
done
rm -rf "$data"
echo "recorded ${#cases[@]} commands into $out"
