#!/usr/bin/env bash
# Builds everything and runs every benchmark; each prints its figures (none passes or fails).
#   host:   upload folder, sync transfer (Google Benchmark)
#   page:   fold of received uploads, calibration (Node)
#   window: bridge start, throughput and memory; document store of 100 MB; phone upload of
#           50 MB to the inspections drawn in the list; PDF report and report screen of an
#           inspection with 100 photos; launch to the drawn home, empty and with 200 MB of
#           data; one revision poll tick over 1,000 uploads; property editor: PDF plan
#           rasterising and saving a dwelling (Xvfb + WebDriver)
#   large:  documents of 100 and 300 MB against a one-dwelling one: start to the drawn home,
#           two dwelling saves with the sizes of the database and its log after each, report
#           screen, memory of the process tree (Xvfb + WebDriver). Alone:
#             tests/e2e/run.sh build/quartela bench/web/large_documents.bench.mjs
#           quicker: LARGE_DOCS_MB=100 LARGE_DOCS_RUNS=1 before the same command; against
#           another build in the same run: LARGE_DOCS_COMPARE=/path/to/quartela
#   start:  cold start without the driver, exec to the page's first command, by stage, and
#           against the floor of a bare GTK window with a web view (build/quartela_bench_floor)
#           (Xvfb). Alone: tests/e2e/run.sh build/quartela_bench_host bench/shell/cold_start.bench.mjs
#   sync:   wrong pairing codes answered per second to a peer guessing on many connections
#   web process: the home back after a killed web process, of five kills (Xvfb + WebDriver);
#           beside another program: WEB_PROCESS_BASELINE=path/to/quartela before the command
#             tests/e2e/run.sh build/quartela bench/shell/web_process.bench.mjs
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
"$root/scripts/build.sh" >/dev/null
build/bench/host_bench
node bench/web/fold.bench.mjs
tests/e2e/run.sh build/quartela_bench_host bench/shell/bridge.bench.mjs
tests/e2e/run.sh build/quartela bench/web/store.bench.mjs
tests/e2e/run.sh build/quartela bench/pairing/upload_to_list.bench.mjs
tests/e2e/run.sh build/quartela bench/web/report.bench.mjs
tests/e2e/run.sh build/quartela_bench_host bench/shell/cold_start.bench.mjs
tests/e2e/run.sh build/quartela bench/sync/guessing.bench.mjs
tests/e2e/run.sh build/quartela_bench_host bench/shell/launch.bench.mjs
tests/e2e/run.sh build/quartela_bench_host bench/shell/poll.bench.mjs
tests/e2e/run.sh build/quartela bench/web/editor.bench.mjs
tests/e2e/run.sh build/quartela bench/web/large_documents.bench.mjs
tests/e2e/run.sh build/quartela bench/shell/web_process.bench.mjs
