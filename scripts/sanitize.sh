#!/usr/bin/env bash
# Builds the core, the command-line tool, the editor's libraries and their tests with clang under
# AddressSanitizer and UndefinedBehaviorSanitizer in a separate build folder, and runs the tests
# there: the core's and the CLI's, and of the GUI programs the monkey (a few seeds of random
# sessions of the real main window, offscreen). Any report stops the test that made it and fails
# this script.
# Needs the Debian packages clang and libclang-rt-14-dev (scripts/deps.sh installs them).
set -euo pipefail
cd "$(dirname "$0")/.."

build="${YART_SANITIZE_BUILD:-build-sanitize}"
jobs="${YART_JOBS:-2}"

cmake -S . -B "$build" -G Ninja \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DYART_SANITIZE=ON -DYART_BUILD_EDITOR=ON -DYART_BUILD_TESTS=ON \
  -DYART_BUILD_BENCH=OFF -DYART_BUILD_FUZZ=OFF
cmake --build "$build" -j "$jobs"

# Qt and the font libraries keep caches until the process ends, and Graphviz leaves a little of
# each context it frees (its plugin tables); the leak check would report them for every GUI
# program. The leaks of our own code are still reported.
suppressions="$(mktemp)"
trap 'rm -f "$suppressions"' EXIT
cat >"$suppressions" <<'SUPP'
leak:libfontconfig.so
leak:libQt6Core.so
leak:libQt6Gui.so
leak:libQt6Widgets.so
leak:libglib-2.0.so
leak:libdbus-1.so
leak:libgvc.so
leak:libcgraph.so
SUPP

export ASAN_OPTIONS="halt_on_error=1:abort_on_error=1:detect_leaks=1:strict_string_checks=1:detect_stack_use_after_return=1:check_initialization_order=1:strict_init_order=1"
export UBSAN_OPTIONS="halt_on_error=1:abort_on_error=1:print_stacktrace=1"
export LSAN_OPTIONS="suppressions=$suppressions:print_suppressions=0"
export QT_QPA_PLATFORM=offscreen
# The installed tree's checks look at files, not at code: they stay with the normal build.
ctest --test-dir "$build" --output-on-failure -j "$jobs" -E '^install_'
