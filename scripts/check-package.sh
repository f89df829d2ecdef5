#!/usr/bin/env bash
# For Debian 12 and 13 each: builds the Debian package from a clean clone of
# the commit in a fresh root of that release (each release has its own Exiv2,
# so each gets its own package), checks it with lintian (no error allowed;
# warnings and notes are shown), then installs it with apt-get in a second
# fresh root and starts the program there for a few seconds.
# Runs as root (mmdebstrap, chroot); takes a while. The packages are left in
# build-package/.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/common.sh
source scripts/debianroot.sh

orvella_install_packages mmdebstrap
mkdir -p build-package
build="" install=""
trap 'orvella_remove_root "$build"; orvella_remove_root "$install"' EXIT
trap 'exit 130' INT TERM HUP
for suite in bookworm trixie; do
    echo "== $suite: building the package"
    build=$(mktemp -d "/var/tmp/orvella-build-$suite.XXXXXX")
    orvella_make_root "$suite" "$build" git
    git clone --quiet --no-checkout . "$build/src/orvella"
    git -C "$build/src/orvella" checkout --quiet --detach "$(git rev-parse HEAD)"
    orvella_in_root "$build" 'cd /src/orvella && source scripts/common.sh &&
        orvella_install_packages "${ORVELLA_PACKAGES[@]}" dpkg-dev file lintian &&
        cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DORVELLA_BUILD_TESTS=OFF \
            -DORVELLA_BUILD_BENCH=OFF >/dev/null &&
        cmake --build build -j "$(orvella_jobs)" >/dev/null &&
        cmake --build build --target package >/dev/null &&
        dpkg-deb --field build/orvella_*.deb Package Version Depends &&
        lintian --fail-on error --display-info build/orvella_*.deb'
    deb=$(basename "$build"/src/orvella/build/orvella_*.deb)
    cp "$build/src/orvella/build/$deb" "build-package/${deb%.deb}~$suite.deb"
    orvella_remove_root "$build"
    build=""

    echo "== $suite: installing it in a fresh root"
    install=$(mktemp -d "/var/tmp/orvella-install-$suite.XXXXXX")
    orvella_make_root "$suite" "$install"
    cp "build-package/${deb%.deb}~$suite.deb" "$install/tmp/$deb"
    orvella_in_root "$install" "apt-get update -qq && DEBIAN_FRONTEND=noninteractive \
        apt-get install -y -qq /tmp/$deb >/dev/null"
    # Still running after five seconds (ended by timeout, 124) is a start.
    status=0
    orvella_in_root "$install" 'cd /tmp && QT_QPA_PLATFORM=offscreen timeout 5 orvella' || status=$?
    if [ "$status" -ne 124 ]; then
        echo "orvella did not keep running in $suite (exit status $status)" >&2
        exit 1
    fi
    echo "== $suite: orvella installed and started"
    orvella_remove_root "$install"
    install=""
done
