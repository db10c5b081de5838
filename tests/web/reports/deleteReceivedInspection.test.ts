import { describe, expect, it } from "vitest";
import { CALIBRATION_VERSION } from "../../../web/document/calibration";
import { deleteReceivedInspection } from "../../../web/reports/deleteReceivedInspection";
import { dwelling, entryInspection, exitInspection, PROPERTY_ID } from "./support/fixtures";
import { fakeApp } from "./support/fakeApp";

const gps = { location: { latitude: 45.75, longitude: 4.85, accuracy: 4 } };

function withPlacedFix(inspection = exitInspection()) {
  return {
    ...inspection,
    observations: inspection.observations.map((o) => ({ ...o, photos: o.photos.map((p) => ({ ...p, ...gps })) })),
  };
}

describe("deleteReceivedInspection", () => {
  it("removes the inspection from the uploads and the document, adds its tombstone, rebuilds the calibration and leaves the report", async () => {
    const exit = withPlacedFix();
    const entry = entryInspection();
    const stale = { planCalibration: [{ page: 9 }] as never, planCalibrationVersion: 4 };
    const other = dwelling({ id: "other", ...stale });
    const fake = fakeApp({
      document: { properties: [dwelling(stale), other], inspections: [exit, entry], deletedInspectionIds: ["old"] },
      current: exit,
    });
    await deleteReceivedInspection(fake.app, exit);
    expect(fake.confirmations).toEqual(["Supprimer définitivement cet état des lieux de ce PC ?"]);
    expect(fake.calls).toEqual([{ cmd: "delete_imported_inspection", args: { inspectionId: exit.id } }]);
    const [stored] = fake.saved;
    expect(stored.inspections).toEqual([entry]);
    expect(stored.deletedInspectionIds).toEqual(["old", exit.id]);
    // The remaining entry has no located photo: the calibration is empty, at the current version.
    expect(stored.properties[0]).toMatchObject({ id: PROPERTY_ID, planCalibration: [], planCalibrationVersion: CALIBRATION_VERSION });
    expect(stored.properties[1]).toBe(other);
    expect([fake.current, fake.screen, fake.notices]).toEqual([undefined, "inspections", []]);
  });

  it("rebuilds the calibration from the dwelling's remaining inspections", async () => {
    const entry = withPlacedFix(entryInspection({ observations: withPlacedFix().observations }));
    const exit = exitInspection();
    const fake = fakeApp({ document: { properties: [dwelling()], inspections: [exit, entry] }, current: exit });
    await deleteReceivedInspection(fake.app, exit);
    const calibration = fake.saved[0].properties[0].planCalibration!;
    // p1 (page 0) and p3 (page 1) carry a fix and a confirmed placement.
    expect(calibration.map((page) => [page.page, page.count])).toEqual([[0, 1], [1, 1]]);
  });

  it("builds on the document current after the host answered, keeps a listed tombstone once, and changes no property of a deleted dwelling", async () => {
    const exit = exitInspection();
    const fake = fakeApp({ document: { properties: [], inspections: [exit] }, current: entryInspection() });
    const later = { properties: [], inspections: [exit, entryInspection()], deletedInspectionIds: [exit.id] };
    fake.app.invoke = async () => {
      fake.app.documentRef.current = later;
      return null;
    };
    await deleteReceivedInspection(fake.app, exit);
    expect(fake.saved[0]).toEqual({ properties: [], inspections: [entryInspection()], deletedInspectionIds: [exit.id] });
    // Another inspection is open: it stays open.
    expect([fake.current?.id, fake.screen]).toEqual([entryInspection().id, "report"]);
  });

  it("does nothing when the user refuses", async () => {
    const exit = exitInspection();
    const fake = fakeApp({ document: { properties: [], inspections: [exit] }, current: exit, confirm: false });
    await deleteReceivedInspection(fake.app, exit);
    expect([fake.calls, fake.saved, fake.notices, fake.screen]).toEqual([[], [], [], "report"]);
  });

  it.each([
    ["host text", { host: { delete_imported_inspection: () => Promise.reject("background task failed") } }, "background task failed", false],
    ["no text", { host: { delete_imported_inspection: () => Promise.reject(undefined) } }, "erreur inconnue", false],
    ["failed save", { saveFails: new Error("disk full") }, "disk full", true],
  ])("a failure (%s) shows its notice without display time and keeps the report open", async (_, options, text, shown) => {
    const exit = exitInspection();
    const document = { properties: [], inspections: [exit] };
    const fake = fakeApp({ document, current: exit, ...options });
    await deleteReceivedInspection(fake.app, exit);
    expect(fake.notices).toEqual([{ text: `Suppression impossible : ${text}`, displayMs: undefined }]);
    expect([fake.current, fake.screen]).toEqual([exit, "report"]);
    // A failed save still shows the new document; a failed host command leaves it untouched.
    expect(fake.app.documentRef.current === document).toBe(!shown);
  });
});
