#!/usr/bin/env bash
# Builds the fuzz targets (clang, libFuzzer, ASan, UBSan) into build-fuzz and runs each for a
# bounded time, all side by side, starting from their seed corpora in fuzz/corpus/. Fails when
# any of them finds a fault; the input that caused it is left in build-fuzz/findings/.
# Usage: fuzz/run.sh [SECONDS_PER_TARGET (default 60)] [TARGET...]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-60}"
shift || true
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then targets=(properties csv engine options); fi

scripts/setup.sh build-fuzz --target vorn_fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_COMPILER=clang++ -DVORN_FUZZ=ON -DVORN_BENCH=OFF

export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:allocator_may_return_null=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export LSAN_OPTIONS="suppressions=$PWD/scripts/lsan.supp:print_suppressions=0"
mkdir -p build-fuzz/findings
# The targets run side by side, each on one core.
pids=()
for t in "${targets[@]}"; do
  bin="build-fuzz/fuzz/fuzz_$t"
  if [ ! -x "$bin" ]; then echo "fuzz/run.sh: no fuzz target $t" >&2; exit 2; fi
  # New inputs go to a working corpus in the build directory; the seeds stay as they are.
  work="build-fuzz/corpus/$t"
  mkdir -p "$work"
  dict=()
  if [ -f "fuzz/$t.dict" ]; then dict=("-dict=fuzz/$t.dict"); fi
  echo "== fuzz_$t for ${seconds} s (log: build-fuzz/fuzz_$t.log)"
  "$bin" "$work" "fuzz/corpus/$t" "${dict[@]}" -max_total_time="$seconds" -timeout=10 \
    -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="build-fuzz/findings/$t-" \
    >"build-fuzz/fuzz_$t.log" 2>&1 &
  pids+=($!)
done
failed=0
for i in "${!targets[@]}"; do
  t="${targets[$i]}"
  status=0
  wait "${pids[$i]}" || status=$?
  log="build-fuzz/fuzz_$t.log"
  if [ "$status" -ne 0 ]; then
    cat "$log" >&2
    echo "fuzz/run.sh: fuzz_$t found a fault (exit $status); input in build-fuzz/findings/" >&2
    failed=1
  else
    grep -E '^Done ' "$log" | sed "s/^/fuzz_$t: /" || tail -n 3 "$log"
  fi
done
exit "$failed"
