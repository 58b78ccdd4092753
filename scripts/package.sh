#!/usr/bin/env bash
# Builds the Debian package of the editor and yart-rules in build-deb/:
#   build-deb/yart-editor_<version>_amd64.deb
# Install it with `sudo apt install ./build-deb/yart-editor_<version>_amd64.deb`.
# The programs are built with Debian's hardening flags (as dpkg-buildflags gives them); where
# lintian is installed the package must pass it with no error and no warning.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
cxxflags="$(dpkg-buildflags --get CXXFLAGS) $(dpkg-buildflags --get CPPFLAGS)"
ldflags=$(dpkg-buildflags --get LDFLAGS)
cmake -S . -B build-deb -G Ninja -DCMAKE_BUILD_TYPE=Release -DYART_BUILD_TESTS=OFF \
  "-DCMAKE_CXX_FLAGS=$cxxflags" "-DCMAKE_EXE_LINKER_FLAGS=$ldflags"
cmake --build build-deb ${YART_JOBS:+-j "$YART_JOBS"}
rm -f build-deb/*.deb
(cd build-deb && cpack -G DEB)
deb=$(ls -1 build-deb/*.deb)
if command -v lintian >/dev/null; then
  # Root is warned about on standard error only; the tags go to standard output.
  lintian --fail-on error,warning --tag-display-limit 0 "$deb" 2>/dev/null || {
    echo "lintian found faults in $deb" >&2
    exit 1
  }
  echo "lintian: no errors, no warnings"
else
  echo "lintian is not installed: the package was not checked" >&2
fi
echo "$deb"
