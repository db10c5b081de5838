#!/bin/sh
# Builds the host benchmarks and prints the sync server's figures: upload of a 250 MB envelope
# (MB/s, next to dd on the same disk), health latency during it, the server's peak resident
# memory, and bootstrap of a 100 MB document. Needs node (the phone simulator makes the
# documents) and about 2 GB of memory and 1 GB of space in the temporary folder.
set -eu
cd "$(dirname "$0")/../.."
scripts/build.sh > /dev/null
build/bench/host_bench --benchmark_filter='BM_Sync'
