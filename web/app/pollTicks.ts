// The page's polls mark the end of each tick on the performance timeline (the latest tick only),
// with the moment that tick began: a test or a benchmark waits for a tick that began after some
// moment of its own to be over, instead of waiting for a time.

export interface PollTickDetail {
  /** `performance.now()` when the tick began. */
  startedAt: number;
}

/** Replaces the mark `name` with one for the tick that began at `startedAt` and ends now. */
export function markPollTick(name: string, startedAt: number): void {
  performance.clearMarks(name);
  performance.mark(name, { detail: { startedAt } satisfies PollTickDetail });
}
