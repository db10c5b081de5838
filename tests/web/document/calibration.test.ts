import { describe, expect, it } from "vitest";
import { accumulateSample, CALIBRATION_VERSION, projectToPage, rebuildCalibration } from "../../../web/document";
import type { CalibrationPage, Photo, PlanPosition } from "../../../web/document";
import { photo } from "./support/fixtures";

function placed(id: string, fix: Record<string, unknown> | undefined, position: Partial<PlanPosition> | undefined): Photo {
  return photo(id, {
    ...(fix ? { location: fix as Photo["location"] } : {}),
    ...(position ? { planPosition: { x: 0.5, y: 0.5, roomId: "r", ...position } as PlanPosition } : {}),
  });
}

const photoA = placed("A", { latitude: 45, longitude: 5, accuracy: 5 }, { x: 0.5, y: 0.25, page: 0, pageAspectRatio: 1.5, confirmed: true });
const photoB = placed("B", { latitude: 45.0001, longitude: 5.0001, accuracy: 2 }, { x: 0.75, y: 0.5, pageAspectRatio: 1.5 });

const SUMS = [
  "count", "weight", "sumAccuracyWeighted", "sumGpsX", "sumGpsY", "sumPlanX", "sumPlanY", "sumGpsSquared",
  "sumPlanSquared", "sumCovA", "sumCovB",
] as const;

describe("rebuildCalibration", () => {
  it("gives the worked example's figures", () => {
    const pages = rebuildCalibration([photoA, photoB]);
    expect(pages).toHaveLength(1);
    const [page] = pages;
    expect(Object.keys(page)).toEqual([
      "page", "originLatitude", "originLongitude", ...SUMS, "samples",
    ]);
    expect(page.page).toBe(0);
    expect([page.originLatitude, page.originLongitude]).toEqual([45, 5]);
    const ground = projectToPage(photoB.location!, page);
    expect(ground.x).toBeCloseTo(7.871513, 6);
    expect(ground.y).toBeCloseTo(11.132, 6);
    expect(page.samples.map((sample) => sample.weight)).toEqual([0.04, 0.25]);
    const expected: Record<(typeof SUMS)[number], number> = {
      count: 2,
      weight: 0.29,
      sumAccuracyWeighted: 0.7,
      sumGpsX: 1.967878,
      sumGpsY: 2.783,
      sumPlanX: 0.31125,
      sumPlanY: 0.135,
      sumGpsSquared: 46.470534,
      sumPlanSquared: 0.403906,
      sumCovA: 0.822363,
      sumCovB: 4.114814,
    };
    for (const sum of SUMS) expect(page[sum], sum).toBeCloseTo(expected[sum], 6);
    expect(page.count).toBe(2);
  });

  it("keeps each sample's fix and a copy of the whole placement", () => {
    const [page] = rebuildCalibration([photoA]);
    const [sample] = page.samples;
    expect(Object.keys(sample)).toEqual(["photoId", "location", "position", "aspectRatio", "weight"]);
    expect(sample).toEqual({
      photoId: "A",
      location: photoA.location,
      position: photoA.planPosition,
      aspectRatio: 1.5,
      weight: 0.04,
    });
    expect(sample.position).not.toBe(photoA.planPosition);
    expect([page.sumGpsX, page.sumGpsY, page.sumGpsSquared]).toEqual([0, 0, 0]);
  });

  const fix = { latitude: 45, longitude: 5, accuracy: 3 };
  it.each<[string, Photo, boolean]>([
    ["confirmed false", placed("p", fix, { pageAspectRatio: 1, confirmed: false }), false],
    ["confirmed absent", placed("p", fix, { pageAspectRatio: 1 }), true],
    ["confirmed true, no calibration version", placed("p", fix, { pageAspectRatio: 1, confirmed: true }), true],
    ["no aspect ratio", placed("p", fix, {}), false],
    ["aspect ratio 0", placed("p", fix, { pageAspectRatio: 0 }), false],
    ["aspect ratio NaN", placed("p", fix, { pageAspectRatio: NaN }), false],
    ["position outside the page", placed("p", fix, { pageAspectRatio: 1, x: -0.2, y: 1.4 }), true],
    ["no fix", placed("p", undefined, { pageAspectRatio: 1 }), false],
    ["no placement", placed("p", fix, undefined), false],
    ["non-numeric accuracy", placed("p", { ...fix, accuracy: "3" }, { pageAspectRatio: 1 }), false],
    ["infinite latitude", placed("p", { ...fix, latitude: Infinity }, { pageAspectRatio: 1 }), false],
    ["x missing", placed("p", fix, { pageAspectRatio: 1, x: undefined }), false],
  ])("a photo with %s contributes: %s", (_case, candidate, contributes) => {
    expect(rebuildCalibration([candidate]).length).toBe(contributes ? 1 : 0);
  });

  it("weighs by accuracy with a floor at 2 m", () => {
    const weights = [1, 2, 10].map(
      (accuracy) => rebuildCalibration([placed("p", { ...fix, accuracy }, { pageAspectRatio: 1 })])[0].weight,
    );
    expect(weights).toEqual([0.25, 0.25, 0.01]);
  });

  it("orders pages by first use, each with its own origin; no page means page 0", () => {
    const pages = rebuildCalibration([
      placed("a", { latitude: 1, longitude: 2, accuracy: 3 }, { pageAspectRatio: 1, page: 2 }),
      placed("b", { latitude: 3, longitude: 4, accuracy: 3 }, { pageAspectRatio: 1 }),
      placed("c", { latitude: 5, longitude: 6, accuracy: 3 }, { pageAspectRatio: 1, page: 2 }),
      placed("d", { latitude: 7, longitude: 8, accuracy: 3 }, { pageAspectRatio: 1, page: 0 }),
    ]);
    expect(pages.map((page) => [page.page, page.originLatitude, page.originLongitude, page.samples.map((s) => s.photoId)])).toEqual([
      [2, 1, 2, ["a", "c"]],
      [0, 3, 4, ["b", "d"]],
    ]);
  });

  it("rebuilds identically from the same photos and gives an empty list for none", () => {
    const photos = [photoB, photoA, placed("c", { latitude: 45.0002, longitude: 4.9999, accuracy: 7 }, { pageAspectRatio: 0.7 })];
    expect(JSON.stringify(rebuildCalibration(photos))).toBe(JSON.stringify(rebuildCalibration(photos)));
    expect(rebuildCalibration([])).toEqual([]);
    expect(CALIBRATION_VERSION).toBe(3);
  });
});

describe("accumulateSample", () => {
  it("taking a sample away after adding it restores every sum and leaves the samples alone", () => {
    const [page] = rebuildCalibration([photoA, photoB]);
    const before: CalibrationPage = structuredClone(page);
    const extra = rebuildCalibration([placed("x", { latitude: 45.0003, longitude: 5.0002, accuracy: 4 }, { pageAspectRatio: 1.5 })])[0]
      .samples[0];
    accumulateSample(page, extra, 1);
    expect(page.count).toBe(3);
    accumulateSample(page, extra, -1);
    for (const sum of SUMS) expect(page[sum], sum).toBeCloseTo(before[sum], 9);
    expect(page.samples).toEqual(before.samples);
  });
});
