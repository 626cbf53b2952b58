#!/usr/bin/env bash
# Builds the libFuzzer targets (clang, AddressSanitizer and UBSan, the library instrumented
# too) into build-fuzz/ and runs each fuzz/fuzz_*.cpp target for SECONDS on a working copy of
# its seed corpus. Exits non-zero if a target cannot be built or reports a finding.
# Usage: scripts/fuzz.sh [SECONDS]   (default 20; installs nothing, see install-deps.sh)
set -uo pipefail
seconds="${1:-20}"
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$root/build-fuzz"

sanitizers="-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer"
# Release, but with -O1 -g instead of -O3 -DNDEBUG: assertions stay on and reports have lines.
if ! cmake -S "$root" -B "$build" \
    -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    -DCMAKE_C_FLAGS="$sanitizers" -DCMAKE_CXX_FLAGS="$sanitizers" \
    -DCMAKE_C_FLAGS_RELEASE="-O1 -g" -DCMAKE_CXX_FLAGS_RELEASE="-O1 -g" \
    -DHALCOSA_BUILD_FUZZERS=ON -DHALCOSA_BUILD_TESTS=OFF -DHALCOSA_BUILD_BENCHMARKS=OFF \
    > "$build.configure.log" 2>&1; then
  cat "$build.configure.log"
  echo "fuzz: configuring $build failed" >&2
  exit 1
fi

targets=()
for source in "$root"/fuzz/fuzz_*.cpp; do
  [ -e "$source" ] || continue
  targets+=("$(basename "$source" .cpp)")
done
if [ ${#targets[@]} -eq 0 ]; then
  echo "fuzz: no fuzz/fuzz_*.cpp targets" >&2
  exit 1
fi

if ! cmake --build "$build" -j"$(nproc)" --target "${targets[@]}"; then
  echo "fuzz: building the targets failed" >&2
  exit 1
fi

status=0
for target in "${targets[@]}"; do
  # The seeds stay untouched in the repository; new inputs go to a corpus under build-fuzz.
  corpus="$build/corpus/$target"
  artifacts="$build/artifacts/$target"
  mkdir -p "$corpus" "$artifacts"
  if [ -d "$root/fuzz/corpus/$target" ]; then
    cp -n "$root/fuzz/corpus/$target"/* "$corpus"/ 2>/dev/null || true
  fi
  echo "fuzz: $target for ${seconds}s"
  log="$build/$target.log"
  ASAN_OPTIONS="abort_on_error=1" UBSAN_OPTIONS="print_stacktrace=1" \
    "$build/$target" -max_total_time="$seconds" -timeout=30 -rss_limit_mb=4096 \
    -print_final_stats=1 -artifact_prefix="$artifacts/" "$corpus" > "$log" 2>&1
  result=$?
  grep -E "^stat::number_of_executed_units|^Done [0-9]+ runs" "$log" | tail -2
  if [ $result -ne 0 ]; then
    echo "fuzz: $target reported a finding (exit status $result); log: $log, inputs: $artifacts" >&2
    tail -40 "$log" >&2
    status=1
  fi
done
exit $status
