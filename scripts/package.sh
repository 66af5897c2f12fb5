#!/usr/bin/env bash
# Builds the Debian package kinmora_VERSION_ARCH.deb from this checkout: installs what is missing,
# builds the two programs (no tests, no benchmarks) into build-deb/ (or $KINMORA_BUILD_DIR) with
# Debian's hardening flags, and packs them with cpack. The last line names the package.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
BUILD_DIR="${KINMORA_BUILD_DIR:-build-deb}"
launcher=()
if command -v ccache >/dev/null 2>&1; then launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache); fi
export CCACHE_NOHASHDIR=1 CCACHE_BASEDIR="$PWD"
# CMake reads CXXFLAGS and LDFLAGS when the folder is first configured; it has no CPPFLAGS.
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
CXXFLAGS="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)" \
LDFLAGS="$(dpkg-buildflags --get LDFLAGS)" \
    cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=OFF -DKINMORA_BENCH=OFF \
    "${launcher[@]}" >/dev/null
cmake --build "$BUILD_DIR" -j"${KINMORA_JOBS:-$(nproc)}"
cd "$BUILD_DIR"
cpack -G DEB
ls "$PWD"/kinmora_*.deb
