import { readFileSync } from "node:fs";
import { createRequire } from "node:module";
import { dirname, join } from "node:path";
import { describe, expect, it } from "vitest";
import { LANGUAGE_RECORDS } from "./languages";
import { SCRIPT_FONT_SHEETS, scriptFontFaces } from "./scriptFonts";

const require = createRequire(join(__dirname, "../../../package.json"));
const packageCss = (name: string) => readFileSync(join(dirname(require.resolve(`${name}/package.json`)), "wght.css"), "utf8");

describe("script font sheets", () => {
  it("has a sheet for every language style sheet address", () => {
    const addresses = new Set(
      LANGUAGE_RECORDS.flatMap((record) => (record.fontStylesheet ? [record.fontStylesheet.href.split("?")[0]] : [])),
    );
    expect(new Set(SCRIPT_FONT_SHEETS.map((sheet) => `/${sheet.fileName}`))).toEqual(addresses);
  });

  it.each(SCRIPT_FONT_SHEETS.map((sheet) => [sheet.family, sheet] as const))(
    "%s: every face renamed, split by unicode range, pointing at emitted files",
    (_family, sheet) => {
      const faces = scriptFontFaces(sheet, packageCss(sheet.fontPackage), (file) => `assets/${file}`);
      expect(faces.length).toBeGreaterThan(sheet.subsets ? 1 : 50);
      for (const face of faces) {
        expect(face.css).toContain(`font-family: '${sheet.family}';`);
        expect(face.css).toMatch(/unicode-range:/);
        expect(face.css).not.toContain("./files/");
        expect(face.files.length).toBeGreaterThan(0);
      }
      if (sheet.subsets) expect(faces.map((face) => face.subset).sort()).toEqual([...sheet.subsets].sort());
    },
  );
});
