// The one date form of every screen and of the PDF report: a calendar date (year-month-day) read
// as midnight UTC of that day and written as the local calendar date of that moment, day/month/year.

const frenchNumericDate = new Intl.DateTimeFormat("fr-FR", { day: "2-digit", month: "2-digit", year: "numeric" });

/** "2025-01-15" → "15/01/2025" (west of Greenwich the local date is the day before). */
export function formatCalendarDate(date: string): string {
  const moment = new Date(date.slice(0, 10) + "T00:00:00.000Z");
  return Number.isNaN(moment.getTime()) ? date : frenchNumericDate.format(moment);
}
