#!/bin/sh
# Builds the libFuzzer targets of the sync server's request readers with clang (AddressSanitizer
# and UndefinedBehaviorSanitizer on) and runs them.
#   tests/fuzz/run.sh --bounded          each target for 12 s (CI; under a minute in all, build included)
#   tests/fuzz/run.sh --long [seconds]   each target for the given time (default 600), by hand
# Needs clang++ and libclang-rt-14-dev. Findings are written to build-fuzz/findings/.
set -eu
cd "$(dirname "$0")/../.."
seconds=12
case "${1:---bounded}" in
    --bounded) ;;
    --long) seconds="${2:-600}" ;;
    *) echo "usage: $0 [--bounded | --long [seconds]]" >&2; exit 2 ;;
esac

out=build-fuzz
mkdir -p "$out/findings"
flags="-std=c++20 -O1 -g -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined -Isrc"
common="src/json/json_io.cpp src/shell/plugin_support.cpp src/base/utf8.cpp"
# Builds $1 from the remaining sources unless it is newer than all of them and the headers.
build() {
    target=$1
    shift
    if [ -f "$out/$target" ] && [ -z "$(find "$@" src/base src/json src/shell src/host/sync -newer "$out/$target")" ]; then
        return
    fi
    clang++ $flags -o "$out/$target" "$@" -lboost_json
}
build fuzz_sync_envelope tests/fuzz/fuzz_sync_envelope.cpp src/host/sync/sync_envelope.cpp $common
build fuzz_sync_query tests/fuzz/fuzz_sync_query.cpp src/host/sync/bootstrap_query.cpp \
    src/host/sync/media_type.cpp $common

run() {
    target=$1
    seeds=$2
    shift 2
    corpus="$out/corpus/$target"
    mkdir -p "$corpus"
    "$out/$target" "$corpus" "$seeds" -max_total_time="$seconds" -print_final_stats=1 \
        -artifact_prefix="$out/findings/$target-" "$@"
}
run fuzz_sync_envelope tests/fuzz/seeds/envelope -dict=tests/fuzz/envelope.dict -max_len=4096
run fuzz_sync_query tests/fuzz/seeds/query -max_len=512
