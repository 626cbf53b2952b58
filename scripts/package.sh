#!/usr/bin/env bash
# Builds the release program and its Debian package into build-package/ and prints the
# package's path. Install it with: sudo apt-get install ./build-package/halcosa_*.deb
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$root/build-package"
"$root/scripts/install-deps.sh"
# The installed program looks for its files under /usr as well as beside its executable.
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr \
  -DHALCOSA_BUILD_TESTS=OFF -DHALCOSA_BUILD_BENCHMARKS=OFF > "$build.configure.log" 2>&1 || {
  cat "$build.configure.log"
  echo "package: configuring $build failed" >&2
  exit 1
}
cmake --build "$build" -j"$(nproc)"
cd "$build"
rm -f halcosa_*.deb
cpack -G DEB > "$build/cpack.log" 2>&1 || {
  cat "$build/cpack.log"
  echo "package: cpack failed" >&2
  exit 1
}
debs=("$build"/halcosa_*.deb)
echo "${debs[0]}"
