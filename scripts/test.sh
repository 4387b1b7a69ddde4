#!/usr/bin/env bash
# Builds everything and runs the whole test suite headless; then the whole suite again built
# with AddressSanitizer and UndefinedBehaviorSanitizer; then each fuzz target for a bounded time
# (FUZZ_SECONDS, 60 by default). Fails on the first failing test or sanitizer or fuzz finding.
set -euo pipefail
cd "$(dirname "$0")/.."
export QT_QPA_PLATFORM=offscreen
scripts/setup.sh build -DCMAKE_BUILD_TYPE=Release
# Tests that need OpenGL find a display through xvfb-run; the others stay offscreen.
xvfb-run -a -s "-screen 0 1280x1024x24" env QT_QPA_PLATFORM=offscreen \
  ctest --test-dir build --output-on-failure --parallel "$(nproc)" --timeout 600

# The Python package: its tests on the module in build/python (against the front-end in
# build/cli), then once more on a pip install into a fresh virtual environment. pytest's exit
# 5 (no tests collected) is a failure too.
repo=$PWD
run_pytest() {
  local status=0
  "$@" -m pytest -q -p no:cacheprovider "$repo/python/tests" || status=$?
  if [ "$status" -eq 5 ]; then
    echo "pytest collected no tests in python/tests" >&2
  fi
  return "$status"
}
PYTHONPATH="$PWD/build/python" run_pytest /usr/bin/python3
rm -rf build/pip-venv build-pip
/usr/bin/python3 -m venv --system-site-packages build/pip-venv
build/pip-venv/bin/pip install -q --no-build-isolation --no-index .
(cd build && VORN_BUILD_DIR="$PWD" run_pytest pip-venv/bin/python)

scripts/setup.sh build-sanitize -DCMAKE_BUILD_TYPE=Debug -DVORN_QT_FREE_ONLY=OFF -DVORN_SANITIZE=ON
# scripts/lsan.supp names the leaks outside the project that the sanitizers report. The OpenGL
# tests (GL…) run without the leak check: Mesa's software driver leaks when it is loaded and is
# unloaded before the check, so its leak has no frame a suppression could name (and the full
# unwinding that would show one deadlocks in the driver's code generator). The leak check does
# not follow the dynamic TLS of libraries loaded later (Qt's plugins): this compiler's sanitizer
# reads a bogus range there on this C library and crashes at exit, depending on the layout.
sanitized_ctest() {
  xvfb-run -a -s "-screen 0 1280x1024x24" env QT_QPA_PLATFORM=offscreen \
    ASAN_OPTIONS="abort_on_error=1:detect_leaks=$1:intercept_tls_get_addr=0" \
    UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    LSAN_OPTIONS="suppressions=$PWD/scripts/lsan.supp:print_suppressions=0" \
    ctest --test-dir build-sanitize --output-on-failure --parallel "$(nproc)" --timeout 600 \
      "${@:2}"
}
sanitized_ctest 1 -E '^GL'
sanitized_ctest 0 -R '^GL'
# The Python package's tests on the sanitized module and front-end, the sanitizers' run-time
# preloaded into Debian's interpreter (whose own allocations at exit are not the project's).
LD_PRELOAD="$(gcc -print-file-name=libasan.so) $(gcc -print-file-name=libubsan.so)" \
  ASAN_OPTIONS="abort_on_error=1:detect_leaks=0" UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  PYTHONPATH="$PWD/build-sanitize/python" VORN_BUILD_DIR="$PWD/build-sanitize" \
  run_pytest /usr/bin/python3

fuzz/run.sh "${FUZZ_SECONDS:-60}"
