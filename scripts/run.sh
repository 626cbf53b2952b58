#!/usr/bin/env bash
# Installs what is missing, builds (which also makes the sample data sets) and starts the application
# from the repository root (so that the file dialogs open in ./DataSets).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh"
cd "$root"
if [ -z "${DISPLAY:-}" ]; then
  echo "DISPLAY is not set: starting the application on a virtual display (Xvfb)."
  echo "Nothing appears on a screen there; run it from a desktop session (DISPLAY set) to see it."
  exec xvfb-run -a -s "-screen 0 1600x1200x24 +extension GLX" "$root/build/HalcosaRendering"
fi
exec "$root/build/HalcosaRendering"
