import { describe, expect, it } from "vitest";
import { dataUrlBytes } from "../../../web/app/dataUrlBytes";
import { jpegFrameSize } from "../../../web/reports/pdf/pdfImages";
import { pdfText } from "../../../web/reports/pdf/pdfText";
import { JPEG } from "./support/fixtures";

describe("pdfText", () => {
  it.each([
    ["WinAnsi kept as typed", "Œuvre d’art l'été · 20 °C · 5 € · 48 m² — « ok » …", "Œuvre d’art l'été · 20 °C · 5 € · 48 m² — « ok » …"],
    ["decomposed accents composed", "e\u0301te\u0301", "été"],
    ["arrow and maths look-alikes", "Bon → Moyen ≤ 3 − 1", "Bon -> Moyen <= 3 - 1"],
    ["accents outside WinAnsi dropped", "Łódź Őrség", "Lódz Orség"],
    ["compatibility forms unfolded", "ﬁn ①", "fin 1"],
    ["one stand-in per emoji as seen", "ok 👍🏽 👨‍👩‍👧 ✓", "ok ? ? v"],
    ["other scripts", "Иван 王", "???? ?"],
    ["unusual blanks and invisible characters", "a\u202Fb\u2009c\u200Bd\u00ADe", "a b cd\u00ADe"],
    ["line breaks and controls in a single line", "a\r\nb\tc\u0007", "a b c"],
  ])("%s", (_, text, printable) => {
    expect(pdfText(text)).toBe(printable);
  });

  it("keeps line breaks in multi-line texts", () => {
    expect(pdfText("un\r\ndeux\ntrois", { multiline: true })).toBe("un\ndeux\ntrois");
  });
});

describe("jpegFrameSize", () => {
  const jpeg = dataUrlBytes(JPEG)!;
  const sof = jpeg.findIndex((byte, at) => byte === 0xff && jpeg[at + 1] === 0xc0);
  const withByte = (at: number, value: number) => Uint8Array.from(jpeg, (byte, index) => (index === at ? value : byte));

  it.each([
    ["a baseline JPEG", jpeg, { width: 16, height: 16 }],
    ["fill bytes before a marker", Uint8Array.from([0xff, 0xd8, 0xff, ...jpeg.slice(2)]), { width: 16, height: 16 }],
    ["no start of image", jpeg.slice(2), undefined],
    ["cut before the frame header", jpeg.slice(0, sof + 4), undefined],
    ["a zero width", withByte(sof + 8, 0), undefined],
    ["a scan before any frame", withByte(sof + 1, 0xda), undefined],
  ])("%s", (_, bytes, size) => {
    expect(jpegFrameSize(bytes)).toEqual(size);
  });

  it.each(["https://example.invalid/a.jpg", "data:image/jpeg,plain", "", undefined])("reads no bytes from %s", (value) => {
    expect(dataUrlBytes(value)).toBeUndefined();
  });
});
