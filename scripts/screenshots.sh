#!/usr/bin/env bash
# Remakes the pictures of the documentation in docs/images/: batch renders of the samples and a
# capture of the whole window with the sample head loaded. Runs on its own virtual display, so it
# needs no desktop. Usage: scripts/screenshots.sh [BUILD_DIR]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build}"
program="$build/HalcosaRendering"
out="$root/docs/images"

"$root/scripts/install-deps.sh"
if [ ! -x "$program" ]; then
  "$root/scripts/build.sh"
fi
mkdir -p "$out"

# A display of our own: the first free number from 90 up.
display=90
while [ -e "/tmp/.X11-unix/X$display" ] || [ -e "/tmp/.X$display-lock" ]; do
  display=$((display + 1))
done
Xvfb ":$display" -screen 0 1600x1200x24 +extension GLX -nolisten tcp > /dev/null 2>&1 &
xvfb=$!
program_pid=""
cleanup() {
  if [ -n "$program_pid" ]; then kill "$program_pid" 2> /dev/null || true; fi
  kill "$xvfb" 2> /dev/null || true
}
trap cleanup EXIT
export DISPLAY=":$display"
for _ in $(seq 50); do
  xdpyinfo > /dev/null 2>&1 && break
  sleep 0.1
done

data="$root/DataSets"
render() {
  local name="$1"
  shift
  "$program" --render "$out/$name.png" "$@"
  echo "wrote docs/images/$name.png"
}
render head "$data/head.vt" --plot "$data/head.plot" --size 800x600 --turn 30,10
render engine "$data/engine.vt" --plot "$data/engine.plot" --size 800x600 --turn -35,25
render caffeine "$data/caffeine.vt" --plot "$data/caffeine.plot" --size 800x600 --zoom 1.5
render ct_head "$data/ct_head.nii.gz" --plot "$data/ct_head.plot" --size 800x600 --turn 30,5 --orientation --scale-bar \
  --specular 0.4

# The window: started with a data set and its transfer function, captured once it has drawn.
(cd "$root" && HALCOSA_NO_RESTART=1 XDG_CONFIG_HOME="$(mktemp -d)" \
  "$program" "$data/head.vt" "$data/head.plot" > /dev/null 2>&1) &
program_pid=$!
window=$(xdotool search --sync --onlyvisible --name '^HalcosaRendering$' | head -n 1)
sleep 4
import -window "$window" "$out/window.png"
echo "wrote docs/images/window.png"
