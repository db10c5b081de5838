import { afterAll, beforeAll, describe, expect, it } from "vitest";
import {
  inspectionPhotos,
  isObservationConfirmed,
  isSupportedCalibrationVersion,
  ownerFullName,
  photoCaption,
  planPages,
  splitFullName,
  tenantNames,
} from "../../../web/document";
import { inspection, photo } from "./support/fixtures";

const savedTimeZone = process.env.TZ;
beforeAll(() => {
  process.env.TZ = "Europe/Paris";
});
afterAll(() => {
  process.env.TZ = savedTimeZone;
});

describe("photoCaption", () => {
  it.each([
    ["without a fix", "2026-03-05T08:07:00.000Z", undefined, "Prise le 05/03/2026 09:07 · Géolocalisation indisponible"],
    ["with a null fix", "2026-03-05T08:07:00.000Z", null, "Prise le 05/03/2026 09:07 · Géolocalisation indisponible"],
    [
      "with trailing zeros and a half metre",
      "2026-03-05T08:07:00.000Z",
      { latitude: 48.8566, longitude: 2.3522, accuracy: 12.5 },
      "Prise le 05/03/2026 09:07 · GPS 48.85660, 2.35220 (précision ±13 m)",
    ],
    [
      "with decimal halves rounded away from zero",
      "2026-07-31T22:59:59.999Z",
      { latitude: 48.000005, longitude: -1.000005, accuracy: 3.4 },
      "Prise le 01/08/2026 00:59 · GPS 48.00001, -1.00001 (précision ±3 m)",
    ],
    [
      "with more decimals than shown",
      "2026-12-31T23:00:00.000Z",
      { latitude: -33.868819, longitude: 151.209296, accuracy: 0.4 },
      "Prise le 01/01/2027 00:00 · GPS -33.86882, 151.20930 (précision ±0 m)",
    ],
    [
      "with a tiny negative that rounds to zero",
      "2026-01-09T05:04:00.000Z",
      { latitude: -0.000001, longitude: 0, accuracy: 100 },
      "Prise le 09/01/2026 06:04 · GPS 0.00000, 0.00000 (précision ±100 m)",
    ],
  ])("%s", (_case, createdAt, location, caption) => {
    expect(photoCaption(photo("p", { createdAt, location }))).toBe(caption);
  });
});

describe("isObservationConfirmed", () => {
  it.each([
    ["Bon", undefined, true],
    ["Bon", null, true],
    ["Non vérifié", undefined, false],
    ["Bon", false, false],
    ["Non vérifié", true, true],
  ])("%s with confirmed %s is %s", (condition, confirmed, expected) => {
    expect(isObservationConfirmed({ condition, confirmed })).toBe(expected);
  });
});

describe("splitFullName", () => {
  it.each([
    ["  Jean  Pierre Dupont  ", "Jean", "Pierre Dupont"],
    ["\u00a0Jean\u2003\u2003Pierre\tDupont\u3000\n", "Jean", "Pierre Dupont"],
    ["\u202fMarie-Claire\u205fde\u00a0La\u2009Tour", "Marie-Claire", "de La Tour"],
    ["Dupont", "Dupont", ""],
    ["   ", "", ""],
    ["", "", ""],
    [undefined, "", ""],
    [null, "", ""],
  ])("%j", (fullName, first, rest) => {
    expect(splitFullName(fullName)).toEqual([first, rest]);
  });
});

describe("names of an inspection", () => {
  it("reads absent tenant parts from the full name and joins the owner's parts", () => {
    const legacy = inspection("i", "p", "2026-01-01T00:00:00.000Z", { tenant: "Anne Marie Roux" });
    delete legacy.tenantFirstName;
    delete legacy.tenantLastName;
    expect(tenantNames(legacy)).toEqual(["Anne", "Marie Roux"]);
    expect(tenantNames({ tenant: "Anne Roux", tenantFirstName: " Anne ", tenantLastName: "" })).toEqual([" Anne ", ""]);
    expect(ownerFullName({ ownerFirstName: "", ownerLastName: "Martin" })).toBe("Martin");
    expect(ownerFullName({ ownerFirstName: "Paul", ownerLastName: "Martin" })).toBe("Paul Martin");
  });
});

describe("inspectionPhotos", () => {
  it("lists observation photos in order, then water, then electricity", () => {
    const record = inspection("i", "p", "2026-01-01T00:00:00.000Z", {
      observations: [
        { id: "o1", roomId: "r", item: "Sol", condition: "Bon", comment: "", photos: [photo("a"), photo("b")] },
        { id: "o2", roomId: "r", item: "Murs", condition: "Bon", comment: "", photos: [photo("c")] },
      ],
      meterPhotos: { electricity: [photo("e")], water: [photo("w")] },
    });
    expect(inspectionPhotos(record).map((p) => p.id)).toEqual(["a", "b", "c", "w", "e"]);
  });

  it.each([
    ["no meter photos", undefined, []],
    ["water only", { water: [photo("w")] }, ["w"]],
  ])("%s", (_case, meterPhotos, ids) => {
    expect(inspectionPhotos(inspection("i", "p", "2026-01-01T00:00:00.000Z", { meterPhotos })).map((p) => p.id)).toEqual(ids);
  });
});

describe("plan pages and calibration versions", () => {
  it.each([
    [{ planPages: ["p0", "p1"], planDataUrl: "img" }, ["p0", "p1"]],
    [{ planPages: [], planDataUrl: "img" }, ["img"]],
    [{ planDataUrl: "img" }, ["img"]],
    [{ planPages: [] }, []],
  ])("%j has pages %j", (dwelling, pages) => {
    expect(planPages(dwelling)).toEqual(pages);
  });

  it.each([
    [3, true],
    [4, true],
    [2, false],
    [5, false],
    ["3", false],
    [undefined, false],
  ])("version %j supported: %s", (version, supported) => {
    expect(isSupportedCalibrationVersion(version)).toBe(supported);
  });
});
