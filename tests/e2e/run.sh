#!/usr/bin/env bash
# Runs the end-to-end journeys: Xvfb, WebKitWebDriver, the program and the phone simulator,
# all inside a network namespace made for this run, so that the program's default-route
# address (10.77.0.2) and every packet stay inside it.
#   tests/e2e/run.sh [path/to/quartela] [test files...]
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/../.." && pwd)"
export QUARTELA_BIN="$(realpath "${1:-$root/build/quartela}")"
shift || true
tests=("$@")
[ ${#tests[@]} -gt 0 ] || tests=("$here"/*.test.mjs)

inner() {
  local display=":$((100 + RANDOM % 400))"
  # The screen is also kept as a file (XWD), for what WebDriver cannot see (harness/screen.mjs).
  screen_dir="$(mktemp -d)"
  Xvfb "$display" -screen 0 1600x1000x24 -nolisten tcp -fbdir "$screen_dir" >/dev/null 2>&1 &
  xvfb_pid=$!
  trap 'kill $xvfb_pid 2>/dev/null || true; rm -rf "$screen_dir"' EXIT
  export QUARTELA_E2E_SCREEN="$screen_dir/Xvfb_screen0"
  for _ in $(seq 50); do [ -e "/tmp/.X11-unix/X${display#:}" ] && break; sleep 0.1; done
  export DISPLAY="$display"
  unset WEBKIT_DISABLE_COMPOSITING_MODE
  # The peer-load journeys hold thousands of connections from the test process itself.
  ulimit -Sn "$(ulimit -Hn)" 2>/dev/null || true
  cd "$root"
  # A session bus of the run's own: without one, GLib starts one through dbus-launch when WebKit
  # first asks for it, and that start can hang for good on a loaded machine.
  dbus-run-session -- node --test --test-concurrency=1 "${tests[@]}"
}

if [ "${QUARTELA_E2E_INNER:-}" = 1 ]; then
  inner
  exit $?
fi

if [ "$(id -u)" = 0 ] && command -v ip >/dev/null; then
  ns="quartela-e2e-$$"
  cleanup() { ip netns del "$ns" 2>/dev/null || true; }
  trap cleanup EXIT
  ip netns add "$ns"
  ip -n "$ns" link set lo up
  ip -n "$ns" link add e2e0 type veth peer name e2e1
  ip -n "$ns" addr add 10.77.0.2/24 dev e2e0
  ip -n "$ns" addr add 10.77.0.1/24 dev e2e1
  ip -n "$ns" link set e2e0 up
  ip -n "$ns" link set e2e1 up
  ip -n "$ns" route add default via 10.77.0.1 dev e2e0
  export QUARTELA_E2E_ADDRESS=10.77.0.2
  ip netns exec "$ns" env QUARTELA_E2E_INNER=1 "$0" "$QUARTELA_BIN" "${tests[@]}"
else
  echo "e2e: not root, running without a network namespace (pairing address checks are skipped)" >&2
  inner
fi
