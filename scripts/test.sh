#!/usr/bin/env bash
# Installs what is missing, builds and runs every test on its own virtual display, then runs
# each fuzz target briefly.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh"
cd "$root/build"
# Tests need an X server with GLX; they always get their own, so a desktop is never touched.
xvfb-run -a -s "-screen 0 1600x1200x24 +extension GLX" \
  ctest --output-on-failure --no-tests=error "$@"
if [ -x "$root/scripts/fuzz.sh" ]; then
  "$root/scripts/fuzz.sh" 20
fi
