#!/usr/bin/env bash
# Installs what is missing, builds the program in build/ and starts it.
set -euo pipefail
cd "$(dirname "$0")"
source scripts/common.sh

orvella_install_packages "${ORVELLA_PACKAGES[@]}"
orvella_configure build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_UNITY_BUILD=ON -DORVELLA_BUILD_TESTS=OFF
cmake --build build --target orvella -j "$(orvella_jobs)"
exec ./build/orvella "$@"
