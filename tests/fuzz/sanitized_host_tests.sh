#!/bin/sh
# Builds the host and shell tests once more with AddressSanitizer and UndefinedBehaviorSanitizer
# (QUARTELA_SANITIZE) in build-sanitize/ and runs them; any report fails the run.
set -eu
cd "$(dirname "$0")/../.."
cmake -S . -B build-sanitize -DQUARTELA_BUILD_PAGE=OFF -DQUARTELA_BUILD_BENCH=OFF \
    -DQUARTELA_SANITIZE=ON > /dev/null
cmake --build build-sanitize -j8 --target host_tests shell_tests
for tests in host_tests shell_tests; do
    ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
        "build-sanitize/tests/$tests"
done
