#!/usr/bin/env bash
# Builds the program and random_input with AddressSanitizer and UndefinedBehaviorSanitizer into
# build-asan/ and runs random_input, a long run of random real input (X server input through
# XTEST) against the main window, for SECONDS on a virtual display of its own. Prints the run's
# summary line; exits non-zero if the run fails or a sanitizer reports anything.
# Usage: scripts/random-input.sh [SECONDS] [random_input options: --seed S, --verbose,
#        --special-files, ...]   (default 90 s; installs nothing, see install-deps.sh)
set -uo pipefail
seconds="${1:-90}"
shift || true
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$root/build-asan"

sanitizers="-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer"
# The system's GCC (ITK 5.2's headers refuse this clang). Release, but with -O1 -g instead of -O3
# -DNDEBUG: assertions stay on and reports have lines.
mkdir -p "$build"
if ! cmake -S "$root" -B "$build" \
    -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_C_FLAGS="$sanitizers" -DCMAKE_CXX_FLAGS="$sanitizers" \
    -DCMAKE_C_FLAGS_RELEASE="-O1 -g" -DCMAKE_CXX_FLAGS_RELEASE="-O1 -g" \
    -DHALCOSA_BUILD_TESTS=ON -DHALCOSA_BUILD_BENCHMARKS=OFF -DHALCOSA_BUILD_RANDOM_INPUT=ON \
    > "$build/configure.log" 2>&1; then
  cat "$build/configure.log"
  echo "random input: configuring $build failed" >&2
  exit 1
fi
jobs="$(nproc)"
[ "$jobs" -gt 2 ] && jobs=2
if ! cmake --build "$build" -j"$jobs" --target HalcosaRendering random_input; then
  echo "random input: building failed" >&2
  exit 1
fi

# GTK, GLib, fontconfig and Mesa are not instrumented and keep allocations for the life of the
# process that they never free, and the run ends without tearing the toolkit down (as the tests
# do): leak reports would be about them, not about the program, so leak checking is off. Every
# other AddressSanitizer report, and every undefined-behaviour report, ends the run.
export ASAN_OPTIONS="detect_leaks=0:abort_on_error=1:halt_on_error=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
# The file chooser records chosen files in the user's recent-files list and keeps its settings:
# both go to a throw-away folder and to memory, as in scripts/test.sh.
data_home="$(mktemp -d)"
trap 'rm -rf "$data_home"' EXIT
log="$build/random-input.log"
cd "$build"
XDG_DATA_HOME="$data_home" GSETTINGS_BACKEND=memory \
  xvfb-run -a -s "-screen 0 1600x1200x24 +extension GLX" \
  ./random_input --seconds "$seconds" "$@" > "$log" 2>&1
status=$?

reports="$(grep -cE "ERROR: AddressSanitizer|runtime error:" "$log")"
summary="$(grep -E "^random input: [0-9.]+ minutes" "$log" | tail -1)"
if [ "$status" -ne 0 ] || [ "$reports" -ne 0 ] || [ -z "$summary" ]; then
  # The run's own account of what broke, and the sanitizer's, if any.
  grep -E "^random input: (FAILED|HANG|MEMORY|action)|^replay:" "$log" >&2
  grep -E -A30 "ERROR: AddressSanitizer|runtime error:" "$log" | head -80 >&2
  echo "random input: the run failed (exit status $status, $reports sanitizer reports);" \
    "full output in $log" >&2
  exit 1
fi
echo "$summary"
