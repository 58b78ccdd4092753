#!/usr/bin/env bash
# Builds the libFuzzer targets (clang, with AddressSanitizer and UndefinedBehaviorSanitizer) and
# runs each one, one after the other, for a bounded time from its committed corpus (fuzz/corpus/).
# Fails on any finding; the input that caused it is left in build-fuzz/artifacts/<target>/.
# Usage: scripts/fuzz.sh [SECONDS-PER-TARGET] [TARGET...]   (default 60 seconds, every target)
# Needs the Debian packages clang and libclang-rt-14-dev (scripts/deps.sh installs them).
set -euo pipefail
cd "$(dirname "$0")/.."

seconds="${1:-60}"
shift || true
build="${YART_FUZZ_BUILD:-build-fuzz}"
jobs="${YART_JOBS:-2}"

cmake -S . -B "$build" -G Ninja \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DYART_BUILD_FUZZ=ON -DYART_SANITIZE=ON \
  -DYART_BUILD_EDITOR=OFF -DYART_BUILD_TESTS=OFF -DYART_BUILD_BENCH=OFF

targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for dir in fuzz/corpus/*/; do
    name="$(basename "$dir")"
    [ -f "fuzz/$name.cpp" ] && targets+=("$name")
  done
fi
cmake --build "$build" -j "$jobs" --target "${targets[@]}"

export ASAN_OPTIONS="halt_on_error=1:abort_on_error=1:detect_leaks=1"
export UBSAN_OPTIONS="halt_on_error=1:abort_on_error=1:print_stacktrace=1"
status=0
for t in "${targets[@]}"; do
  bin="$build/bin/$t"
  [ -x "$bin" ] || continue  # a target whose library is not in this tree is not built
  work="$build/corpus/$t"
  artifacts="$build/artifacts/$t"
  mkdir -p "$work" "$artifacts"
  dict=()
  [ -f "fuzz/$t.dict" ] && dict=(-dict="fuzz/$t.dict")
  echo "== $t: $seconds s"
  # New inputs go to the working corpus in the build folder; the committed one stays as it is.
  if ! nice "$bin" -max_total_time="$seconds" -timeout=20 -rss_limit_mb=2048 \
      -print_final_stats=1 -artifact_prefix="$artifacts/" "${dict[@]}" \
      "$work" "fuzz/corpus/$t"; then
    echo "fuzz.sh: $t found a fault; the input is in $artifacts/" >&2
    status=1
  fi
done
exit $status
