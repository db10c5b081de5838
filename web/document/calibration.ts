// GPS-to-plan calibration of a dwelling's plan pages, rebuilt from the photos of its inspections:
// per page, the weighted sums from which a least-squares fit maps metres on the ground to
// positions on the page. Plan coordinates are in page-height units on both axes.

import { isObject } from "./records";
import type { CalibrationPage, CalibrationSample, GpsFix, Photo } from "./records";

export const METRES_PER_DEGREE = 111320;

/** Written to `planCalibrationVersion` with every rebuilt calibration. */
export const CALIBRATION_VERSION = 3;

/** Readers accept stored calibrations of versions 3 and 4. */
export function isSupportedCalibrationVersion(version: unknown): boolean {
  return version === 3 || version === 4;
}

/** Metres east (x) and north (y) of the page's origin, by an equirectangular projection about it. */
export function projectToPage(
  fix: Pick<GpsFix, "latitude" | "longitude">,
  page: Pick<CalibrationPage, "originLatitude" | "originLongitude">,
): { x: number; y: number } {
  return {
    x: ((fix.longitude - page.originLongitude) * METRES_PER_DEGREE) * Math.cos((page.originLatitude * Math.PI) / 180),
    y: (fix.latitude - page.originLatitude) * METRES_PER_DEGREE,
  };
}

/** Adds (sign +1) or takes away (sign −1) one sample's terms to or from every sum of the page, in place. */
export function accumulateSample(page: CalibrationPage, sample: CalibrationSample, sign: 1 | -1): void {
  const { x: gx, y: gy } = projectToPage(sample.location, page);
  const px = sample.position.x * sample.aspectRatio;
  const py = sample.position.y;
  const w = sample.weight;
  const signedWeight = sign * w;
  page.count += sign;
  page.weight += sign * w;
  page.sumAccuracyWeighted += signedWeight * sample.location.accuracy;
  page.sumGpsX += signedWeight * gx;
  page.sumGpsY += signedWeight * gy;
  page.sumPlanX += signedWeight * px;
  page.sumPlanY += signedWeight * py;
  page.sumGpsSquared += signedWeight * (gx * gx + gy * gy);
  page.sumPlanSquared += signedWeight * (px * px + py * py);
  page.sumCovA += signedWeight * (gx * px - gy * py);
  page.sumCovB += signedWeight * (gy * px + gx * py);
}

function newPage(page: number, origin: GpsFix): CalibrationPage {
  return {
    page,
    originLatitude: origin.latitude,
    originLongitude: origin.longitude,
    count: 0,
    weight: 0,
    sumAccuracyWeighted: 0,
    sumGpsX: 0,
    sumGpsY: 0,
    sumPlanX: 0,
    sumPlanY: 0,
    sumGpsSquared: 0,
    sumPlanSquared: 0,
    sumCovA: 0,
    sumCovB: 0,
    samples: [],
  };
}

/** The sample a photo contributes, or undefined when its fix or placement is unusable. */
function photoSample(photo: Photo): CalibrationSample | undefined {
  if (!isObject(photo)) return undefined;
  const fix = photo.location;
  const position = photo.planPosition;
  if (!isObject(fix) || !isObject(position)) return undefined;
  if (position.confirmed === false) return undefined;
  const aspectRatio = position.pageAspectRatio;
  if (typeof aspectRatio !== "number" || aspectRatio === 0 || Number.isNaN(aspectRatio)) return undefined;
  const finite = [fix.latitude, fix.longitude, fix.accuracy, position.x, position.y].every(Number.isFinite);
  if (!finite) return undefined;
  return {
    photoId: photo.id,
    location: { ...fix },
    position: { ...position },
    aspectRatio,
    weight: 1 / Math.max(4, fix.accuracy * fix.accuracy),
  };
}

/** A new calibration built from the photos in the order given; pages in order of first use. */
export function rebuildCalibration(photos: readonly Photo[]): CalibrationPage[] {
  const pages: CalibrationPage[] = [];
  for (const photo of photos) {
    const sample = photoSample(photo);
    if (!sample) continue;
    const pageIndex = sample.position.page ?? 0;
    let page = pages.find((candidate) => candidate.page === pageIndex);
    if (!page) {
      page = newPage(pageIndex, sample.location);
      pages.push(page);
    }
    accumulateSample(page, sample, 1);
    page.samples.push(sample);
  }
  return pages;
}
