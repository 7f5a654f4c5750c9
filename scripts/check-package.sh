#!/usr/bin/env bash
# Builds the Debian package and checks it as Debian would: lintian (no error, no warning),
# the AppStream metadata (appstreamcli validate, without the network: the screenshot's address is
# not fetched) and the desktop entry (desktop-file-validate). Exits 1 on the first check that fails.
#   scripts/check-package.sh    builds into build-package/ (or SIOPS_PACKAGE_BUILD_DIR) with
#                               Debian's build flags, installation prefix /usr, no tests
# Needs the Debian packages lintian, appstream, desktop-file-utils and dpkg-dev (scripts/deps.sh).
set -euo pipefail
cd "$(dirname "$0")/.."

missing=()
for tool in lintian appstreamcli desktop-file-validate dpkg-buildflags dpkg-shlibdeps; do
  command -v "$tool" >/dev/null || missing+=("$tool")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "check-package: missing ${missing[*]}: run scripts/deps.sh" >&2
  exit 1
fi

BUILD_DIR=${SIOPS_PACKAGE_BUILD_DIR:-build-package}
if [ ! -f "$BUILD_DIR/CMakeCache.txt" ]; then
  # Debian's flags for a package build, with every hardening feature (bindnow too), read once when
  # the build is set up. CMake reads CFLAGS, CXXFLAGS and LDFLAGS but not CPPFLAGS (_FORTIFY_SOURCE):
  # those go with the others.
  eval "$(DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --export=sh)"
  export CFLAGS="$CPPFLAGS $CFLAGS" CXXFLAGS="$CPPFLAGS $CXXFLAGS"
  generator=()
  command -v ninja >/dev/null && generator=(-G Ninja)
  launcher=()
  command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
  cmake -S . -B "$BUILD_DIR" "${generator[@]}" "${launcher[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DCMAKE_INSTALL_PREFIX=/usr -DSIOPS_BUILD_TESTS=OFF >/dev/null
fi
cmake --build "$BUILD_DIR" --parallel "$(nproc)"
rm -f "$BUILD_DIR"/siops-nuva_*.deb
(cd "$BUILD_DIR" && cpack -G DEB >/dev/null)
debs=("$BUILD_DIR"/siops-nuva_*.deb)
deb=${debs[0]}
echo "check-package: $deb"

contents=$(mktemp -d)
trap 'rm -rf "$contents"' EXIT
dpkg-deb -x "$deb" "$contents"

status=0
echo "check-package: appstreamcli validate --no-net"
appstreamcli validate --no-net "$contents"/usr/share/metainfo/*.metainfo.xml || status=1
echo "check-package: desktop-file-validate"
for f in "$contents"/usr/share/applications/*.desktop; do
  desktop-file-validate "$f" || status=1
done
echo "check-package: lintian"
# Every tag is shown; an error or a warning fails the check. The package needs no override; one
# would go to usr/share/lintian/overrides/siops-nuva with its reason in a comment above it.
lintian --fail-on error,warning --display-info --info "$deb" || status=1

if [ "$status" -ne 0 ]; then
  echo "check-package: FAILED" >&2
  exit 1
fi
echo "check-package: $deb passes lintian, appstreamcli and desktop-file-validate"
