#!/usr/bin/env bash
# Builds the core (arithmetic, parsing, data preparation) and its tests with AddressSanitizer and
# UndefinedBehaviorSanitizer into build-sanitize/ and runs them, with no display.
# Usage: scripts/core-sanitize.sh   (installs nothing, see install-deps.sh)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$root/build-sanitize"
flags="-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" \
  -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" \
  -DCMAKE_C_FLAGS_RELEASE="-O1 -g" -DCMAKE_CXX_FLAGS_RELEASE="-O1 -g" \
  -DHALCOSA_BUILD_BENCHMARKS=OFF > "$build.configure.log" 2>&1 || {
  cat "$build.configure.log"
  echo "core-sanitize: configuring $build failed" >&2
  exit 1
}
cmake --build "$build" -j"$(nproc)" --target core_tests
cd "$build"
ASAN_OPTIONS="abort_on_error=1:detect_leaks=1" UBSAN_OPTIONS="print_stacktrace=1" \
  env -u DISPLAY ctest -L core --output-on-failure --no-tests=error
