// @vitest-environment node
import { readFileSync } from "node:fs";
import { createRequire } from "node:module";
import { dirname, join } from "node:path";
import { describe, expect, it } from "vitest";
import { iconNameCandidates, subsetIconFont } from "./iconFont";

const require = createRequire(join(__dirname, "../../../package.json"));
const fullFont = readFileSync(join(dirname(require.resolve("material-symbols/package.json")), "material-symbols-sharp.woff2"));

describe("icon name candidates", () => {
  it.each([
    ['<Icon name="wifi_off" size={28} />', ["wifi_off"]],
    ["icon={choosing ? 'expand_less' : 'expand_more'}", ["expand_less", "expand_more"]],
    ['<span className="material-symbols-sharp">expand_more</span>', ["expand_more"]],
    ["<span>\n  check_circle\n</span>", ["check_circle"]],
    ["flashcards: { icon: `style`, title: \"planTaskTitle\" }", ["style"]],
    ['const label = "Close"; const one = "a";', []],
    ["const path = `${unit}_off`;", []],
  ])("%s", (source, expected) => {
    expect([...iconNameCandidates(source)].sort()).toEqual([...expected].sort());
  });
});

describe("icon font subset", () => {
  it("keeps the named icons' ligatures and glyphs, and nothing else of the font's icons", async () => {
    const hb = await import("harfbuzzjs");
    const fontverter = require("fontverter") as { convert(font: Buffer, format: string): Promise<Buffer> };
    const { font, icons } = await subsetIconFont(fullFont, ["expand_more", "check", "wifi_off", "flashcards", "label_text"], require);
    expect(icons).toEqual(["expand_more", "check", "wifi_off"]);
    expect(font.length).toBeLessThan(fullFont.length / 50);

    const shaper = new hb.Font(new hb.Face(new hb.Blob(await fontverter.convert(font, "truetype"))));
    const glyphCount = (word: string) => {
      const buffer = new hb.Buffer();
      buffer.addText(word);
      buffer.guessSegmentProperties();
      hb.shape(shaper, buffer);
      return buffer.getGlyphInfos().length;
    };
    expect(["expand_more", "check", "wifi_off"].map(glyphCount)).toEqual([1, 1, 1]);
    expect(glyphCount("home")).toBe(4); // not kept: drawn as its letters
    const axes = Object.keys(new hb.Face(new hb.Blob(await fontverter.convert(font, "truetype"))).getAxisInfos());
    expect(axes.sort()).toEqual(["FILL", "GRAD", "opsz", "wght"]);
  }, 60_000);
});
