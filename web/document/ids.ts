// Identifiers and the calendar day: the only places that read the random generator and the clock.

/** A new random version-4 UUID in canonical lower-case form. */
export function newId(): string {
  return crypto.randomUUID();
}

/** Today's UTC calendar date, year-month-day. */
export function todayIsoDate(): string {
  return new Date().toISOString().slice(0, 10);
}
