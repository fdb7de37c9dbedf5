#!/usr/bin/env bash
# Builds the Debian packages in build/package/: the game
# (clackmoor_<version>_<arch>.deb) and the leaderboard service
# (clackmoor-board_<version>_<arch>.deb), both with the version text the game
# shows. CLACKMOOR_VERSION sets it; JOBS sets the build's parallel jobs (2).
# Install with: sudo apt install ./build/package/clackmoor_*.deb
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
bash tools/setup.sh >/dev/null
command -v dpkg-shlibdeps >/dev/null || { echo "package: needs Debian's dpkg-dev (dpkg-shlibdeps, dpkg-buildflags)" >&2; exit 1; }

out=build/package
version="${CLACKMOOR_VERSION:-$(cmake -P host/cmake/Version.cmake)}"
arch="$(dpkg --print-architecture)"
maintainer="The Clackmoor developers <dev@clackmoor.example>"
jobs="${JOBS:-2}"
[[ "$version" =~ ^[0-9][A-Za-z0-9.+~-]*$ ]] || { echo "package: \"$version\" is not a Debian version" >&2; exit 1; }

# Debian's hardening flags, as a package build would set them.
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
CXXFLAGS="$(dpkg-buildflags --get CXXFLAGS) $(dpkg-buildflags --get CPPFLAGS)"
LDFLAGS="$(dpkg-buildflags --get LDFLAGS)"
export CXXFLAGS LDFLAGS

echo "== package: build $version"
cmake -S host -B "$out/host" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_INSTALL_PREFIX=/usr \
  -DCLACKMOOR_VERSION="$version" -DCLACKMOOR_TESTS=OFF -DCLACKMOOR_BENCH=OFF >/dev/null
cmake --build "$out/host" -j"$jobs" --target clackmoor
cmake -S service -B "$out/service" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_INSTALL_PREFIX=/usr \
  -DBOARD_TESTS=OFF -DBOARD_BENCH=OFF >/dev/null
cmake --build "$out/service" -j"$jobs" --target clackmoor-board

# A debian/control for dpkg-shlibdeps, which reads one from its folder.
shlibs_dir="$out/shlibs"
mkdir -p "$shlibs_dir/debian"
printf 'Source: clackmoor\n\nPackage: clackmoor\nArchitecture: any\n' >"$shlibs_dir/debian/control"

# The Debian changelog: one entry for this build. A version with a hyphen
# has a Debian revision, and then the file has the non-native name.
changelog() {
  local name=$1 file=changelog.gz
  [[ "$version" == *-* ]] && file=changelog.Debian.gz
  {
    echo "$name ($version) unstable; urgency=medium"
    echo
    echo "  * Built from the project's sources at revision $(git describe --always --dirty 2>/dev/null || echo unknown)."
    echo
    echo " -- $maintainer  $(date -R -u)"
  } | gzip -9n >"$2/usr/share/doc/$name/$file"
}

# package NAME COMPONENT BUILD PROGRAM: stages the component's install, adds
# the Debian files from packaging/NAME/ and builds the .deb.
package() {
  local name=$1 component=$2 build=$3 program=$4
  local stage="$out/stage/$name" files="packaging/$name"
  rm -rf "$stage"
  DESTDIR="$stage" cmake --install "$build" --component "$component" >/dev/null
  # Stripped as dh_strip does: no symbols, no build notes or compiler comments.
  strip --remove-section=.comment --remove-section=.note "$stage$program"
  mkdir -p "$stage/usr/share/doc/$name" "$stage/DEBIAN"
  cp "$files/copyright" "$stage/usr/share/doc/$name/copyright"
  [[ -f "$files/README.Debian" ]] && cp "$files/README.Debian" "$stage/usr/share/doc/$name/"
  if [[ "$name" == clackmoor ]]; then
    # The typeface's licence, in full, as the game carries the font.
    { echo; echo "License: OFL-1.1"; sed -e 's/^[[:space:]]*$/./' -e 's/^/ /' web/assets/fonts/OFL.txt; } \
      >>"$stage/usr/share/doc/$name/copyright"
  fi
  changelog "$name" "$stage"
  find "$stage/usr/share/man" -type f -name '*.[0-9]' -exec gzip -9n {} +
  find "$stage" -type d -exec chmod 0755 {} +
  find "$stage" -type f -exec chmod go-w {} +

  local depends
  depends="$(cd "$shlibs_dir" && dpkg-shlibdeps -O "$root/$stage$program" 2>/dev/null | sed -n 's/^shlibs:Depends=//p')"
  [[ -n "$depends" ]] || { echo "package: dpkg-shlibdeps found no dependencies of $program" >&2; exit 1; }
  {
    echo "Package: $name"
    echo "Version: $version"
    echo "Architecture: $arch"
    echo "Maintainer: $maintainer"
    echo "Installed-Size: $(du -sk --exclude=DEBIAN "$stage" | cut -f1)"
    echo "Depends: $depends"
    grep -v '^Package:' "$files/control"
  } >"$stage/DEBIAN/control"
  local script
  for script in conffiles postinst prerm postrm; do
    [[ -f "$files/$script" ]] || continue
    cp "$files/$script" "$stage/DEBIAN/$script"
    [[ "$script" == conffiles ]] && chmod 0644 "$stage/DEBIAN/$script" || chmod 0755 "$stage/DEBIAN/$script"
  done
  (cd "$stage" && find . -path ./DEBIAN -prune -o -type f -printf '%P\0' | sort -z | xargs -0 md5sum >DEBIAN/md5sums)
  chmod 0644 "$stage/DEBIAN/md5sums" "$stage/DEBIAN/control"

  local deb="$out/${name}_${version}_${arch}.deb"
  rm -f "$out/${name}_"*.deb
  dpkg-deb --root-owner-group -Zxz --build "$stage" "$deb" >/dev/null
  echo "package: $deb ($(du -h "$deb" | cut -f1))"
}

package clackmoor clackmoor "$out/host" /usr/bin/clackmoor
package clackmoor-board clackmoor-board "$out/service" /usr/bin/clackmoor-board
