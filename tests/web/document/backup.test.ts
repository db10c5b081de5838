import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { backupFile } from "../../../web/document";
import { documentOf, property } from "./support/fixtures";

const savedTimeZone = process.env.TZ;
beforeAll(() => {
  process.env.TZ = "Europe/Paris";
});
afterAll(() => {
  process.env.TZ = savedTimeZone;
});

describe("backupFile", () => {
  it("writes schema, UTC export time and the document, indented by two spaces", () => {
    const document = documentOf({ properties: [property("p1", { rooms: [] })], deletedInspectionIds: [] });
    const { text } = backupFile(document, new Date("2026-03-05T08:07:09.012Z"));
    expect(text).toBe(
      [
        "{",
        '  "schema": 1,',
        '  "exportedAt": "2026-03-05T08:07:09.012Z",',
        '  "data": {',
        '    "properties": [',
        "      {",
        '        "id": "p1",',
        '        "name": "Bien p1",',
        '        "address": "1 rue de la Paix",',
        '        "type": "Appartement",',
        '        "surface": "",',
        '        "rooms": [],',
        '        "createdAt": "2026-01-01T00:00:00.000Z",',
        '        "planPages": []',
        "      }",
        "    ],",
        '    "inspections": [],',
        '    "deletedInspectionIds": []',
        "  }",
        "}",
      ].join("\n"),
    );
  });

  it.each([
    ["at 00:30 local time, one hour ahead of UTC, is named after the previous UTC day", "2026-01-15T00:30:00+01:00", "2026-01-14", "2026-01-14T23:30:00.000Z"],
    ["at midday", "2026-06-01T12:00:00+02:00", "2026-06-01", "2026-06-01T10:00:00.000Z"],
  ])("a backup made %s", (_case, moment, day, exportedAt) => {
    const now = new Date(moment);
    expect(now.getDate()).toBe(Number(moment.slice(8, 10)));
    const { fileName, text } = backupFile(documentOf(), now);
    expect(fileName).toBe(`sauvegarde-edl-${day}.json`);
    expect(JSON.parse(text)).toEqual({ schema: 1, exportedAt, data: documentOf() });
  });
});
