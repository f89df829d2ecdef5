#!/usr/bin/env bash
# Installs what is missing, checks that the sources are formatted, builds the
# tests with AddressSanitizer and UndefinedBehaviorSanitizer in build-test/ and
# runs every test through CTest.
set -euo pipefail
cd "$(dirname "$0")"
source scripts/common.sh

orvella_install_packages
scripts/check-format.sh
orvella_configure build-test -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g" -DORVELLA_SANITIZE=ON
cmake --build build-test -j "$(orvella_jobs)"

export QT_QPA_PLATFORM=offscreen
# intercept_tls_get_addr=0: the leak checker of Debian's GCC 12 records a bogus
# dynamic-TLS block for libjpeg (loaded with Qt's JPEG plugin) under glibc 2.36
# and then crashes at exit ("Tracer caught signal 11") in some test mixes.
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:halt_on_error=1:intercept_tls_get_addr=0:suppressions=$PWD/tests/asan.supp"
export LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
cd build-test
ctest --output-on-failure -j "$(orvella_jobs)" "$@"
