#!/usr/bin/env bash
# Builds the core, the command-line tool and their tests with clang under AddressSanitizer and
# UndefinedBehaviorSanitizer in a separate build folder, and runs the tests there. Any report
# stops the test that made it and fails this script.
# Needs the Debian packages clang and libclang-rt-14-dev (scripts/deps.sh installs them).
set -euo pipefail
cd "$(dirname "$0")/.."

build="${YART_SANITIZE_BUILD:-build-sanitize}"
jobs="${YART_JOBS:-2}"

cmake -S . -B "$build" -G Ninja \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DYART_SANITIZE=ON -DYART_BUILD_EDITOR=OFF -DYART_BUILD_TESTS=ON \
  -DYART_BUILD_BENCH=OFF -DYART_BUILD_FUZZ=OFF
cmake --build "$build" -j "$jobs"

export ASAN_OPTIONS="halt_on_error=1:abort_on_error=1:detect_leaks=1:strict_string_checks=1:detect_stack_use_after_return=1:check_initialization_order=1:strict_init_order=1"
export UBSAN_OPTIONS="halt_on_error=1:abort_on_error=1:print_stacktrace=1"
ctest --test-dir "$build" --output-on-failure -j "$jobs"
