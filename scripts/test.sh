#!/usr/bin/env bash
# Installs what is missing, builds and runs every test (the core's also under the sanitizers, the
# others on their own virtual display), then runs each fuzz target briefly and a short random-input
# run on a sanitizer build.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/install-deps.sh"
# ParaView and Open MPI for the test of the exported ParaView scripts (never a dependency of the
# program). Its Python module conflicts with Debian's VTK module of the benchmarks, which it
# replaces; without it the test says it is skipped.
"$root/scripts/install-paraview.sh" || echo "ParaView could not be installed: its test will be skipped."
"$root/scripts/build.sh"
cd "$root/build"
# The core's tests need no display: they also run with AddressSanitizer and UBSan.
"$root/scripts/core-sanitize.sh"
# Tests need an X server with GLX; they always get their own, so a desktop is never touched.
# The file chooser records chosen files in the user's recent-files list, and the program its
# settings: keep both in a throw-away folder too (ctest also points each test's settings at the
# build folder).
data_home="$(mktemp -d)"
trap 'rm -rf "$data_home"' EXIT
export XDG_CONFIG_HOME="$data_home/config"
XDG_DATA_HOME="$data_home" GSETTINGS_BACKEND=memory xvfb-run -a -s "-screen 0 1600x1200x24 +extension GLX" \
  ctest --output-on-failure --no-tests=error "$@"
if [ -x "$root/scripts/fuzz.sh" ]; then
  "$root/scripts/fuzz.sh" 20
fi
# Random real input against the program on an AddressSanitizer + UBSan build, special files
# (named pipes, /dev/zero) among the refused ones. A fixed seed keeps the gate steady; longer
# runs with other seeds: scripts/random-input.sh SECONDS --seed S --special-files.
"$root/scripts/random-input.sh" 90 --special-files --seed 31
