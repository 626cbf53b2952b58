#!/usr/bin/env bash
# Builds the Debian package from a build tree with CPack and checks its control fields, its
# contents and that the extracted program finds every library it links.
# Usage: test_package.sh BUILD_DIR VERSION
set -uo pipefail

build="${1:?usage: test_package.sh BUILD_DIR VERSION}"
version="${2:?usage: test_package.sh BUILD_DIR VERSION}"
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT

failures=0
fail() {
  echo "FAILED: $*"
  failures=$((failures + 1))
}

if ! cpack --config "$build/CPackConfig.cmake" -G DEB -B "$scratch/out" > "$scratch/cpack.log" 2>&1; then
  cat "$scratch/cpack.log"
  echo "FAILED: cpack -G DEB"
  exit 1
fi
debs=("$scratch"/out/halcosa_*.deb)
if [ ${#debs[@]} -ne 1 ] || [ ! -f "${debs[0]}" ]; then
  ls -l "$scratch/out"
  echo "FAILED: expected one halcosa_*.deb"
  exit 1
fi
deb="${debs[0]}"
arch="$(dpkg --print-architecture)"
[ "$(basename "$deb")" = "halcosa_${version}_${arch}.deb" ] || fail "file name $(basename "$deb")"

# Control fields.
field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = halcosa ] || fail "Package: $(field Package)"
[ "$(field Version)" = "$version" ] || fail "Version: $(field Version), project $version"
[ "$(field Architecture)" = "$arch" ] || fail "Architecture: $(field Architecture)"
[ "$(field Section)" = science ] || fail "Section: $(field Section)"
depends="$(field Depends)"
[[ "$depends" == *libwx* ]] || fail "Depends names no wxWidgets library: '$depends'"
[[ "$depends" == *libglew* ]] || fail "Depends names no GLEW library: '$depends'"
[[ "$depends" == *libc6* ]] || fail "Depends names no C library: '$depends'"
maintainer="$(field Maintainer)"
[[ "$maintainer" =~ ^[^\<]+\ \<[^@\>]+@[^\>]+\>$ ]] || fail "Maintainer: '$maintainer'"
description="$(field Description)"
summary="$(head -1 <<< "$description")"
[ -n "$summary" ] && [ "${#summary}" -le 80 ] || fail "Description summary: '$summary'"
[ "$(wc -l <<< "$description")" -ge 3 ] || fail "Description has no long text: '$description'"

# Contents: everything under /usr, owned by root, in the places the program and desktop use.
dpkg-deb -c "$deb" > "$scratch/contents"
awk '{ print $6 }' "$scratch/contents" | sed 's|/$||' > "$scratch/paths"
expected=(
  ./usr/bin/HalcosaRendering
  ./usr/share/halcosa/Resources/grid.bmp
  ./usr/share/applications/halcosa.desktop
  ./usr/share/mime/packages/halcosa.xml
  ./usr/share/icons/hicolor/scalable/apps/halcosa.svg
  ./usr/share/man/man1/HalcosaRendering.1.gz
)
for name in head engine caffeine; do
  for extension in vt raw plot; do
    expected+=("./usr/share/halcosa/DataSets/$name.$extension")
  done
done
for name in grey_ramp.plot hide_low_values.plot ct_bone.preset ct_soft_tissue_and_bone.preset \
  mri_brain.preset auto.preset; do
  expected+=("./usr/share/halcosa/Resources/Presets/$name")
done
for size in 16 22 24 32 48 64 128 256; do
  expected+=("./usr/share/icons/hicolor/${size}x${size}/apps/halcosa.png")
done
for path in "${expected[@]}"; do
  grep -qxF "$path" "$scratch/paths" || fail "the package lacks $path"
done
outside="$(grep -v -e '^\./usr/' -e '^\./$' -e '^\./usr$' "$scratch/paths")"
[ -z "$outside" ] || fail "files outside /usr: $outside"
# The caches belong to shared-mime-info and the desktop tools, updated by their triggers.
caches="$(grep -E '^\./usr/share/(mime/[^p]|applications/mimeinfo\.cache|icons/hicolor/icon-theme\.cache)' "$scratch/paths")"
[ -z "$caches" ] || fail "the package carries cache files: $caches"
not_root="$(awk '$2 != "root/root"' "$scratch/contents")"
[ -z "$not_root" ] || fail "files not owned by root: $not_root"
grep -E ' \./usr/bin/HalcosaRendering$' "$scratch/contents" | grep -q '^-rwxr-xr-x' ||
  fail "the program is not mode 755"

# Unpacked into a throw-away root: the program links only libraries this machine resolves
# (the ones Depends names), and its manual page reads without warnings.
dpkg-deb -x "$deb" "$scratch/root"
missing="$(ldd "$scratch/root/usr/bin/HalcosaRendering" | grep 'not found')"
[ -z "$missing" ] || fail "unresolved libraries: $missing"
man_errors="$(man -l --warnings -E UTF-8 "$scratch/root/usr/share/man/man1/HalcosaRendering.1.gz" 2>&1 > /dev/null)"
[ -z "$man_errors" ] || fail "man -l --warnings: $man_errors"
desktop-file-validate "$scratch/root/usr/share/applications/halcosa.desktop" > "$scratch/validate" 2>&1 ||
  fail "desktop-file-validate: $(cat "$scratch/validate")"

if [ "$failures" -ne 0 ]; then
  echo "$failures failed; package: $deb"
  dpkg-deb -I "$deb"
  exit 1
fi
echo "package checks passed: $(basename "$deb") ($(du -h "$deb" | cut -f1)), Depends: $depends"
