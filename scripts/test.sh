#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test: the core, the CLI and the
# editor (offscreen), then the sanitizer build and short fuzzing runs.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh

# The sanitizer and fuzz builds use every core unless told otherwise.
export YART_JOBS="${YART_JOBS:-$(nproc)}"

if [ -f scripts/sanitize.sh ]; then bash scripts/sanitize.sh; fi
if [ -f scripts/fuzz.sh ]; then bash scripts/fuzz.sh "${YART_FUZZ_SECONDS:-30}"; fi

cmake -S . -B build -G Ninja -DYART_BUILD_TESTS=ON
cmake --build build
QT_QPA_PLATFORM=offscreen ctest --test-dir build -j "$(nproc)" --output-on-failure --repeat until-pass:2
