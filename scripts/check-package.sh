#!/usr/bin/env bash
# Makes the Debian package in build-package/, checks it with lintian (no
# error allowed; warnings are shown), then installs it with apt-get in fresh
# Debian 12 and 13 roots and starts the program there for a few seconds.
# Runs as root (mmdebstrap, chroot); takes a while.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/common.sh
source scripts/debianroot.sh

orvella_install_packages "${ORVELLA_PACKAGES[@]}" dpkg-dev file lintian mmdebstrap
orvella_configure build-package -DCMAKE_BUILD_TYPE=Release -DORVELLA_BUILD_TESTS=OFF -DORVELLA_BUILD_BENCH=OFF
cmake --build build-package -j "$(orvella_jobs)"
rm -f build-package/orvella_*.deb
cmake --build build-package --target package
deb=$(ls build-package/orvella_*.deb)
echo "Made $deb"
dpkg-deb --info "$deb" | sed -n '/Package:/,$p'

echo "lintian:"
lintian --fail-on error --display-info "$deb"

root=""
trap 'orvella_remove_root "$root"' EXIT
trap 'exit 130' INT TERM HUP
for suite in bookworm trixie; do
    root=$(mktemp -d "/var/tmp/orvella-package-$suite.XXXXXX")
    echo "Installing in a fresh $suite root"
    orvella_make_root "$suite" "$root"
    cp "$deb" "$root/tmp/"
    orvella_in_root "$root" "apt-get update -qq && DEBIAN_FRONTEND=noninteractive \
        apt-get install -y -qq /tmp/$(basename "$deb") >/dev/null"
    # Still running after five seconds (ended by timeout, 124) is a start.
    status=0
    orvella_in_root "$root" 'cd /tmp && QT_QPA_PLATFORM=offscreen timeout 5 orvella' || status=$?
    if [ "$status" -ne 124 ]; then
        echo "orvella did not keep running in $suite (exit status $status)" >&2
        exit 1
    fi
    echo "orvella started in $suite"
    orvella_remove_root "$root"
    root=""
done
