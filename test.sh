#!/usr/bin/env bash
# Installs what is missing, checks that the sources are formatted, builds the
# tests with AddressSanitizer and UndefinedBehaviorSanitizer in build-test/ and
# runs every test through CTest.
#
#   ./test.sh [--no-sanitizers | --tsan] [ctest options...]
#
# --no-sanitizers builds the same tests without the sanitizers in
# build-test-plain/ (about twice as fast; CI's second release uses it).
# --tsan builds them with ThreadSanitizer in build-tsan/ and runs the test
# files whose code runs on several threads (only those are built there).
#
# The library and the program are built as unity builds, with line tables for
# the sanitizers' reports (-g1): with the test files' shared precompiled
# headers, that is what lets all of CI fit on a two-processor machine.
set -euo pipefail
cd "$(dirname "$0")"
source scripts/common.sh

build=build-test
sanitize=ON
tsan=()
if [ "${1:-}" = "--no-sanitizers" ]; then
    shift
    build=build-test-plain
    sanitize=OFF
elif [ "${1:-}" = "--tsan" ]; then
    shift
    build=build-tsan
    sanitize=OFF
    # The folder reader and its read-ahead, the batch worker and steps, the
    # file work, the write helper and the one-thread rule's own tests.
    threaded='workers|threadimpl|imiparsedfile|imiio|imiwritehelper|imichildtask|ownerthread|batch_.*'
    tsan=(-DORVELLA_TSAN=ON "-DORVELLA_TEST_GROUPS=$threaded")
    set -- -R "^($threaded)\$" "$@"
fi

orvella_install_packages "${ORVELLA_PACKAGES[@]}" "${ORVELLA_TEST_PACKAGES[@]}"
scripts/check-format.sh
# CI=true: a warning fails the build.
werror=OFF
[ "${CI:-}" = true ] && werror=ON
# ccache can keep what is compiled against the precompiled headers only when
# it may overlook their defines and time stamps.
export CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
orvella_configure "$build" -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g1" -DCMAKE_UNITY_BUILD=ON \
    -DORVELLA_SANITIZE=$sanitize -DORVELLA_WERROR=$werror "${tsan[@]}"
cmake --build "$build" -j "$(orvella_jobs)"

export QT_QPA_PLATFORM=offscreen
# intercept_tls_get_addr=0: the leak checker of Debian's GCC 12 records a bogus
# dynamic-TLS block for libjpeg (loaded with Qt's JPEG plugin) under glibc 2.36
# and then crashes at exit ("Tracer caught signal 11") in some test mixes.
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:halt_on_error=1:intercept_tls_get_addr=0:suppressions=$PWD/tests/asan.supp"
export LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
# die_after_fork=0: a child forked from the threaded test process (the write
# helper, or Qt's start of exiftool and exiv2 for the corpus tests) that
# starts a thread would otherwise be ended by the sanitizer; the sanitizer
# still checks what runs in the child.
export TSAN_OPTIONS="halt_on_error=1:die_after_fork=0:second_deadlock_stack=1:suppressions=$PWD/tests/tsan.supp"
cd "$build"
ctest --output-on-failure -j "$(orvella_jobs)" "$@"
