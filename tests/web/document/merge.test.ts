import { describe, expect, it } from "vitest";
import { foldImports, mergeStates } from "../../../web/document";
import type { Inspection, StateDocument } from "../../../web/document";
import { documentOf, inspection, observationWith, packet, placedPhoto, property } from "./support/fixtures";

const T1 = "2026-03-05T09:07:08.999Z";
const T2 = "2026-03-05T09:07:09.000Z";
const T3 = "2026-03-06T10:00:00.000Z";

/** What the merge tables compare: ids in order, tombstones, the switch and the document's members. */
function summary(document: StateDocument) {
  return {
    properties: document.properties.map((p) => p.id),
    inspections: document.inspections.map((i) => `${i.id}@${i.updatedAt}`),
    furnished: document.furnishedInventoryEnabled,
    deletedInspectionIds: document.deletedInspectionIds,
    deletedPropertyIds: document.deletedPropertyIds,
    members: Object.keys(document),
  };
}

function deepFreeze<T>(value: T): T {
  if (typeof value === "object" && value !== null) {
    Object.values(value).forEach(deepFreeze);
    Object.freeze(value);
  }
  return value;
}

const MEMBERS = ["properties", "inspections", "deletedInspectionIds", "deletedPropertyIds"];

describe("mergeStates", () => {
  it.each<[string, StateDocument, unknown, Partial<ReturnType<typeof summary>>]>([
    [
      "an inspection tombstoned on the desktop stays out even when the upload holds a newer copy",
      documentOf({ inspections: [inspection("i1", "p", T1)], deletedInspectionIds: ["i1"] }),
      documentOf({ inspections: [inspection("i1", "p", T3)] }),
      { inspections: [], deletedInspectionIds: ["i1"] },
    ],
    [
      "an inspection tombstoned in the upload leaves the desktop's newer copy out",
      documentOf({ inspections: [inspection("i1", "p", T3), inspection("i2", "p", T1)] }),
      documentOf({ deletedInspectionIds: ["i1", "gone"] }),
      { inspections: [`i2@${T1}`], deletedInspectionIds: ["i1", "gone"] },
    ],
    [
      "dwelling tombstones from either side remove the dwelling but keep its inspections",
      documentOf({ properties: [property("p1"), property("p2")], inspections: [inspection("i1", "p1", T1)], deletedPropertyIds: ["p2"] }),
      documentOf({ properties: [property("p2"), property("p3")], deletedPropertyIds: ["p1"] }),
      { properties: ["p3"], inspections: [`i1@${T1}`], deletedPropertyIds: ["p2", "p1"] },
    ],
    [
      "tombstone lists are united in order of first appearance without duplicates",
      documentOf({ deletedInspectionIds: ["a", "b"], deletedPropertyIds: ["x"] }),
      documentOf({ deletedInspectionIds: ["b", "c", "a"], deletedPropertyIds: ["y", "x"] }),
      { deletedInspectionIds: ["a", "b", "c"], deletedPropertyIds: ["x", "y"] },
    ],
    [
      "both tombstone lists are present when neither side had them",
      documentOf(),
      {},
      { deletedInspectionIds: [], deletedPropertyIds: [], members: MEMBERS },
    ],
    [
      "inspections come out newest first, equal times in base order then incoming order",
      documentOf({ inspections: [inspection("b1", "p", T1), inspection("b2", "p", T2), inspection("b3", "p", T1)] }),
      documentOf({ inspections: [inspection("n1", "p", T1), inspection("n2", "p", T3)] }),
      { inspections: [`n2@${T3}`, `b2@${T2}`, `b1@${T1}`, `b3@${T1}`, `n1@${T1}`] },
    ],
    [
      "dwellings only the upload holds come after the desktop's, in the upload's order",
      documentOf({ properties: [property("p1"), property("p2")] }),
      documentOf({ properties: [property("p9"), property("p2"), property("p8")] }),
      { properties: ["p1", "p2", "p9", "p8"] },
    ],
    [
      "an upload with the switch on turns it on",
      documentOf(),
      documentOf({ furnishedInventoryEnabled: true }),
      { furnished: true, members: ["properties", "inspections", "furnishedInventoryEnabled", "deletedInspectionIds", "deletedPropertyIds"] },
    ],
    [
      "an upload with the switch off never turns it off",
      documentOf({ furnishedInventoryEnabled: true }),
      documentOf({ furnishedInventoryEnabled: false }),
      { furnished: true },
    ],
    [
      "the desktop's false stays written when neither side is on",
      documentOf({ furnishedInventoryEnabled: false }),
      documentOf(),
      { furnished: false },
    ],
    [
      "an absent switch on both sides stays absent",
      documentOf(),
      documentOf({ furnishedInventoryEnabled: false }),
      { furnished: undefined, members: MEMBERS },
    ],
    [
      "the upload's packetId and other unknown document members are not carried over",
      documentOf({ note: "desktop" }),
      { ...documentOf({ properties: [property("p1")] }), packetId: "pk", extra: 1 },
      { properties: ["p1"], members: MEMBERS },
    ],
  ])("%s", (_case, base, incoming, expected) => {
    expect(summary(mergeStates(deepFreeze(base), deepFreeze(incoming)))).toMatchObject(expected);
  });

  it.each([
    ["an equal updatedAt leaves the held copy", T2, T2, "held"],
    ["a later updatedAt, by one millisecond, replaces it", T1, T2, "incoming"],
    ["an earlier updatedAt leaves the held copy", T2, T1, "held"],
  ])("%s", (_case, heldTime, incomingTime, winner) => {
    const held = inspection("i1", "p", heldTime, { tenant: "held" });
    const base = documentOf({ inspections: [held, inspection("i2", "p", heldTime)] });
    const merged = mergeStates(base, documentOf({ inspections: [inspection("i1", "p", incomingTime, { tenant: "incoming" })] }));
    expect(merged.inspections.find((i) => i.id === "i1")?.tenant).toBe(winner);
    if (winner === "held") expect(merged.inspections.map((i) => i.id)).toEqual(["i1", "i2"]);
  });

  it("takes the upload's copy of a dwelling in the desktop's place and keeps unknown members of records", () => {
    const base = documentOf({ properties: [property("p1", { name: "Desktop" }), property("p2")] });
    const incoming = documentOf({
      properties: [property("p1", { name: "Phone", phoneOnly: "kept" })],
      inspections: [inspection("i1", "p1", T1, { futureMember: { a: 1 } })],
    });
    const merged = mergeStates(base, incoming);
    expect(merged.properties.map((p) => [p.id, p.name, p.phoneOnly])).toEqual([
      ["p1", "Phone", "kept"],
      ["p2", "Bien p2", undefined],
    ]);
    expect(merged.inspections[0].futureMember).toEqual({ a: 1 });
  });

  it("rebuilds every dwelling's calibration from its remaining inspections, newest inspection first", () => {
    const withPhotos = (id: string, propertyId: string, updatedAt: string, photoIds: string[], meters?: Inspection["meterPhotos"]) =>
      inspection(id, propertyId, updatedAt, {
        observations: [observationWith(`${id}-o`, photoIds.map((photoId, n) => placedPhoto(photoId, 45 + n / 1e4, 5)))],
        meterPhotos: meters,
      });
    const base = documentOf({
      properties: [property("p1", { planCalibration: [{ stale: true } as never], planCalibrationVersion: 4 }), property("p2")],
      inspections: [withPhotos("old", "p1", T1, ["o1", "o2"], { electricity: [placedPhoto("e1", 45, 5)], water: [placedPhoto("w1", 45, 5)] })],
    });
    const incoming = documentOf({
      inspections: [withPhotos("new", "p1", T3, ["n1"]), withPhotos("dropped", "p1", T2, ["d1"])],
      deletedInspectionIds: ["dropped"],
    });
    const merged = mergeStates(base, incoming);
    const [p1, p2] = merged.properties;
    expect(p1.planCalibrationVersion).toBe(3);
    expect(p1.planCalibration?.map((page) => page.samples.map((sample) => sample.photoId))).toEqual([["n1", "o1", "o2", "w1", "e1"]]);
    expect(p1.planCalibration?.[0].originLatitude).toBe(45);
    expect(p2.planCalibration).toEqual([]);
    expect(p2.planCalibrationVersion).toBe(3);
  });

  it("merging the same upload again gives an equal document", () => {
    const base = documentOf({ properties: [property("p1")], inspections: [inspection("i1", "p1", T1)], deletedPropertyIds: ["x"] });
    const incoming = documentOf({
      properties: [property("p1", { name: "Phone" }), property("p2")],
      inspections: [inspection("i1", "p1", T2), inspection("i2", "p2", T1)],
      deletedInspectionIds: ["z"],
      furnishedInventoryEnabled: true,
    });
    const once = mergeStates(base, incoming);
    expect(mergeStates(once, incoming)).toEqual(once);
    expect(JSON.stringify(mergeStates(once, incoming))).toBe(JSON.stringify(once));
  });

  it("skips received records that break the invariants and folds the rest", () => {
    const good = inspection("good", "p1", T2);
    const incoming = {
      properties: [property("p1"), { name: "no id" }, property("p2", { type: undefined }), property("p3", { rooms: "none" as never }), 7],
      inspections: [
        good,
        { ...inspection("no-time", "p1", T3), updatedAt: undefined },
        { ...inspection("numeric-time", "p1", T3), updatedAt: 5 },
        { ...inspection("no-observations", "p1", T1), observations: undefined, rooms: null, signatures: "x" },
        inspection("no-photos", "p1", T1, {
          observations: [{ id: "o", roomId: "r", item: "Sol", condition: "Bon", comment: "" } as never, null as never],
          meterPhotos: { water: "x" as never },
        }),
        null,
        "text",
      ],
      deletedInspectionIds: "not a list",
      deletedPropertyIds: ["ok", 5],
    };
    const merged = mergeStates(documentOf({ inspections: [inspection("kept", "p9", T1)] }), incoming);
    expect(merged.properties.map((p) => [p.id, p.rooms])).toEqual([
      ["p1", property("p1").rooms],
      ["p3", []],
    ]);
    expect(merged.inspections.map((i) => i.id)).toEqual(["good", "kept", "no-observations", "no-photos"]);
    const byId = new Map(merged.inspections.map((i) => [i.id, i]));
    expect(byId.get("good")).toBe(good);
    expect(byId.get("no-observations")).toMatchObject({ observations: [], rooms: [], signatures: {} });
    expect(byId.get("no-photos")?.observations).toEqual([{ id: "o", roomId: "r", item: "Sol", condition: "Bon", comment: "", photos: [] }]);
    expect(byId.get("no-photos")?.meterPhotos).toEqual({ water: [] });
    expect(merged.deletedInspectionIds).toEqual([]);
    expect(merged.deletedPropertyIds).toEqual(["ok"]);
  });

  it.each([["a list", []], ["a number", 5], ["null members", { properties: null, inspections: null }]])(
    "reads a received document that is %s as empty",
    (_case, incoming) => {
      const base = documentOf({ properties: [property("p1")], inspections: [inspection("i1", "p1", T1)] });
      expect(summary(mergeStates(base, incoming))).toMatchObject({ properties: ["p1"], inspections: [`i1@${T1}`] });
    },
  );
});

describe("foldImports", () => {
  const upload = (packetId: string, data: Partial<StateDocument>) => packet(packetId, documentOf(data));

  it("gives the document itself for no packets, packets without data, or packets already folded", () => {
    const document = documentOf({ properties: [property("p1")] });
    const skipped = [{}, { data: null }, { data: false }, { data: 0 }, { data: "" }, 3, null];
    expect(foldImports(document, [])).toBe(document);
    expect(foldImports(document, skipped)).toBe(document);
    const folded = foldImports(document, [upload("u1", { properties: [property("p2")] })]);
    expect(folded.foldedPacketIds).toEqual(["u1"]);
    expect(foldImports(folded, [upload("u1", { properties: [property("p3")] }), ...skipped])).toBe(folded);
  });

  it("folding the same uploads again, also after a restart, gives an equal document", () => {
    const uploads = [
      upload("u1", { properties: [property("p1")], inspections: [inspection("i1", "p1", T1)], furnishedInventoryEnabled: true }),
      upload("u2", { inspections: [inspection("i1", "p1", T2), inspection("i2", "p1", T1)], deletedInspectionIds: ["x"] }),
    ];
    const once = foldImports(structuredClone(documentOf()), uploads);
    expect(summary(once)).toMatchObject({
      properties: ["p1"],
      inspections: [`i1@${T2}`, `i2@${T1}`],
      members: [...MEMBERS.slice(0, 2), "furnishedInventoryEnabled", ...MEMBERS.slice(2), "foldedPacketIds"],
    });
    expect(once.foldedPacketIds).toEqual(["u1", "u2"]);
    const restarted: StateDocument = JSON.parse(JSON.stringify(once));
    expect(foldImports(restarted, uploads)).toEqual(once);
  });

  it("gives the same document as merging each new upload in turn", () => {
    const placed = (id: string, propertyId: string, updatedAt: string, latitude: number) =>
      inspection(id, propertyId, updatedAt, { observations: [observationWith(`${id}-o`, [placedPhoto(`${id}-ph`, latitude, 5)])] });
    const base = documentOf({ properties: [property("p1")], inspections: [placed("i0", "p1", T1, 45)] });
    const uploads = [
      upload("u1", { properties: [property("p2")], inspections: [placed("i1", "p1", T1, 45.1), placed("i2", "p2", T3, 45.2)] }),
      upload("u2", { inspections: [placed("i0", "p1", T2, 45.3)], deletedInspectionIds: ["i2"] }),
      upload("u3", { properties: [property("p1", { name: "Phone" })], inspections: [placed("i3", "p2", T1, 45.4)] }),
    ];
    const stepByStep = uploads.reduce((document, next) => mergeStates(document, next.data), base);
    expect(foldImports(base, uploads)).toEqual({ ...stepByStep, foldedPacketIds: ["u1", "u2", "u3"] });
  });

  it("names an upload without packetId by its exportedAt", () => {
    const data = documentOf({ properties: [property("p1")] });
    const folded = foldImports(documentOf(), [{ data, exportedAt: "2026-03-05T10:00:00.000Z" }]);
    expect(folded.foldedPacketIds).toEqual(["exportedAt:2026-03-05T10:00:00.000Z"]);
    expect(foldImports(folded, [{ data, exportedAt: "2026-03-05T10:00:00.000Z" }])).toBe(folded);
  });

  it("keeps a dwelling edited on the desktop after an upload that carries it, across restarts and later uploads", () => {
    const u1 = upload("u1", { properties: [property("p1", { name: "Phone v1" })] });
    const afterFirstFold = foldImports(documentOf({ properties: [property("p1", { name: "Desktop v0" })] }), [u1]);
    expect(afterFirstFold.properties[0].name).toBe("Phone v1");

    const edited: StateDocument = { ...afterFirstFold, properties: [{ ...afterFirstFold.properties[0], name: "Desktop v2" }] };
    const restarted: StateDocument = JSON.parse(JSON.stringify(edited));
    const u2 = upload("u2", { properties: [property("p2")], inspections: [inspection("i1", "p2", T1)] });
    const later = foldImports(restarted, [u1, u2]);
    expect(later.properties.map((p) => [p.id, p.name])).toEqual([
      ["p1", "Desktop v2"],
      ["p2", "Bien p2"],
    ]);
    expect(foldImports(JSON.parse(JSON.stringify(later)), [u2, u1])).toEqual(later);
  });

  it("brings in a dwelling the phone changed when the desktop has not changed it since", () => {
    const u1 = upload("u1", { properties: [property("p1", { name: "v1" })] });
    const document = foldImports(documentOf({ properties: [property("p0"), property("p1", { name: "v0" })] }), [u1]);
    const u2 = upload("u2", { properties: [property("p1", { name: "v2 from the phone" }), property("p3")] });
    const u3 = upload("u3", { properties: [property("p1", { name: "v3 from the phone" })] });
    const next = foldImports(document, [u1, u2, u3]);
    expect(next.properties.map((p) => [p.id, p.name])).toEqual([
      ["p0", "Bien p0"],
      ["p1", "v3 from the phone"],
      ["p3", "Bien p3"],
    ]);
  });

  it("does not turn the furnished switch back on from an upload folded before the user turned it off", () => {
    const u1 = upload("u1", { furnishedInventoryEnabled: true });
    const on = foldImports(documentOf(), [u1]);
    expect(on.furnishedInventoryEnabled).toBe(true);
    const off: StateDocument = JSON.parse(JSON.stringify({ ...on, furnishedInventoryEnabled: false }));
    const refolded = foldImports(off, [u1, upload("u2", { properties: [property("p1")] })]);
    expect(refolded.furnishedInventoryEnabled).toBe(false);
    expect(foldImports(refolded, [upload("u3", { furnishedInventoryEnabled: true })]).furnishedInventoryEnabled).toBe(true);
  });

  it("keeps a deleted inspection out of every later fold", () => {
    const u1 = upload("u1", { inspections: [inspection("i1", "p1", T1)] });
    const folded = foldImports(documentOf(), [u1]);
    const afterDeletion: StateDocument = { ...folded, inspections: [], deletedInspectionIds: ["i1"] };
    const u2 = upload("u2", { inspections: [inspection("i1", "p1", T3)] });
    expect(foldImports(afterDeletion, [u1, u2]).inspections).toEqual([]);
  });
});
