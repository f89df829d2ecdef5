#!/usr/bin/env bash
# For Debian 12 and 13 each: builds the Debian package from a clean clone of
# the commit in a fresh root of that release (each release has its own Exiv2,
# so each gets its own package and revision, 1.0.0-1~deb12u1 and
# 1.0.0-1~deb13u1), with Debian's build flags and all its hardening, checks
# that the program is hardened and that the release's lintian finds no error
# and no warning (an override in the package says why one is expected), then
# installs it with apt-get in a second fresh root, validates its AppStream
# metadata with the release's appstreamcli and starts the program there for a
# few seconds.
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
    # As Debian builds its own packages: dpkg-buildflags' flags (CMake reads
    # CXXFLAGS and LDFLAGS; the preprocessor's _FORTIFY_SOURCE goes with the
    # compiler's) and CMake's build type None, which adds none of its own.
    orvella_in_root "$build" 'cd /src/orvella && source scripts/common.sh &&
        orvella_install_packages "${ORVELLA_PACKAGES[@]}" dpkg-dev file lintian appstream &&
        export DEB_BUILD_MAINT_OPTIONS=hardening=+all &&
        CXXFLAGS="$(dpkg-buildflags --get CXXFLAGS) $(dpkg-buildflags --get CPPFLAGS)" \
        LDFLAGS="$(dpkg-buildflags --get LDFLAGS)" \
            cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=None -DORVELLA_BUILD_TESTS=OFF \
            -DORVELLA_BUILD_BENCH=OFF >/dev/null &&
        cmake --build build --target orvella -j "$(orvella_jobs)" >/dev/null &&
        cmake --build build --target package >/dev/null &&
        dpkg-deb --field build/orvella_*.deb Package Version Depends &&
        program=build/orvella &&
        echo "type: $(readelf -h $program | sed -n "s/^ *Type: *//p")" &&
        echo "dynamic flags: $(readelf -d $program | grep -E "\((FLAGS|FLAGS_1)\)" | sed "s/.*Flags: *//" | tr "\n" " ")" &&
        echo "fortified calls: $(nm -D --undefined-only $program | grep -c "_chk@")" &&
        readelf -h $program | grep -q "Type: *DYN" &&
        readelf -d $program | grep -q "BIND_NOW" &&
        nm -D --undefined-only $program | grep -q "_chk@" &&
        echo "lintian $(dpkg-query -W -f="\${Version}" lintian):" &&
        lintian --fail-on error,warning --display-info --show-overrides build/orvella_*.deb &&
        echo "lintian: no error, no warning"'
    deb=$(basename "$build"/src/orvella/build/orvella_*.deb)
    cp "$build/src/orvella/build/$deb" build-package/
    orvella_remove_root "$build"
    build=""

    echo "== $suite: installing it in a fresh root"
    install=$(mktemp -d "/var/tmp/orvella-install-$suite.XXXXXX")
    orvella_make_root "$suite" "$install"
    cp "build-package/$deb" "$install/tmp/$deb"
    orvella_in_root "$install" "apt-get update -qq && DEBIAN_FRONTEND=noninteractive \
        apt-get install -y -qq /tmp/$deb >/dev/null && dpkg-query -W orvella"
    # The release's own validator, as it stands (no check overridden).
    orvella_in_root "$install" 'DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends \
        appstream >/dev/null && echo "appstreamcli $(appstreamcli --version | sed "s/.*: *//"):" &&
        appstreamcli validate --no-net /usr/share/metainfo/com.vantorne.Orvella.metainfo.xml'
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
ls build-package/*.deb
