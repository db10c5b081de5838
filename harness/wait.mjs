// The one wait of the journeys and the benchmarks: a condition polled until it holds. Its limit is
// far above what any condition here needs, so that a loaded machine only makes it slower.

/** The default limit of a wait (ms). */
export const WAIT_MS = 60_000;

const isSomething = (value) => value !== undefined && value !== null && value !== false;

function described(value) {
  let text;
  try {
    text = JSON.stringify(value);
  } catch {
    text = undefined;
  }
  return (text ?? String(value)).slice(0, 500);
}

/**
 * Polls `probe()` (sync or async) until `accept(value)` holds, and gives that value; by default any
 * value but undefined, null and false is accepted. A probe that throws counts as "not yet" (an
 * element redrawn meanwhile, a file not written yet). After `timeoutMs` it fails naming `what`
 * and the last value or error seen.
 */
export async function waitFor(what, probe, { accept = isSomething, timeoutMs = WAIT_MS, intervalMs = 100 } = {}) {
  const deadline = Date.now() + timeoutMs;
  for (;;) {
    let last;
    try {
      const value = await probe();
      if (accept(value)) return value;
      last = "last seen: " + described(value);
    } catch (error) {
      last = "last error: " + (error?.message ?? String(error));
    }
    if (Date.now() > deadline) throw new Error(`timed out waiting for ${what} (${timeoutMs / 1000} s); ${last}`);
    await new Promise((resolve) => setTimeout(resolve, intervalMs));
  }
}
