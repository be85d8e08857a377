// Build step: the icon font cut down to the icons the interface names.
// Material Symbols Sharp holds every icon (3.5 MB as WOFF2, about 9 MB once
// the page has decoded it); the interface uses a few dozen. Icons are drawn by
// ligature (the text "expand_more" becomes one glyph), so the subset keeps the
// letters, the glyphs of the named icons and only their ligatures, with every
// variation axis (fill, weight, grade, optical size).
//
// An icon is "named" when its name appears as a whole string in the
// interface's sources: a quoted literal ("wifi_off") or the text of an
// element (>expand_more<). A name built at run time from pieces would be
// missed and show as its letters, so icon names are written out whole.
// (The package's own list of names lacks some of the font's icons, so the
// font itself says which words are icons.)
import { mkdtempSync, readdirSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { createRequire } from "node:module";
import { tmpdir } from "node:os";
import { dirname, join } from "node:path";
import type { Plugin } from "vite";

const ICON_PACKAGE = "material-symbols";
const STYLE_SHEET = "material-symbols/sharp.css";
const FONT_FILE = "material-symbols-sharp.woff2";

const QUOTED = /(["'`])([a-z0-9_]{2,})\1/g;
const ELEMENT_TEXT = />\s*([a-z0-9_]{2,})\s*</g;

/**
 * The words of one source text that may name an icon: quoted literals and
 * element texts made of the letters of icon names. The font decides which
 * of them are icons.
 */
export function iconNameCandidates(source: string): Set<string> {
  const found = new Set<string>();
  for (const [, , word] of source.matchAll(QUOTED)) found.add(word!);
  for (const [, word] of source.matchAll(ELEMENT_TEXT)) found.add(word!);
  return found;
}

/** Interface sources under `dir`: scripts and data, tests left out. */
function sourceFiles(dir: string): string[] {
  return readdirSync(dir, { recursive: true, withFileTypes: true })
    .filter((entry) => entry.isFile() && /\.(tsx?|json)$/.test(entry.name) && !/\.test\.tsx?$/.test(entry.name))
    .map((entry) => join(entry.parentPath, entry.name));
}

type SubsetFont = (font: Buffer, text: string, options: { targetFormat: string; noLayoutClosure: boolean }) => Promise<Buffer>;

export interface IconSubset {
  font: Buffer;
  /** The candidates that are icons, in the order given. */
  icons: string[];
}

/**
 * The font (WOFF2) reduced to those of `candidates` that are icons: words the
 * font turns into one glyph. The text kept is their letters and each icon's
 * own code point; without layout closure the ligature table then keeps only
 * the ligatures whose glyphs stay.
 */
export async function subsetIconFont(font: Buffer, candidates: Iterable<string>, require: NodeJS.Require): Promise<IconSubset> {
  const fontverter = require("fontverter") as { convert(font: Buffer, format: string): Promise<Buffer> };
  const subsetFont = require("subset-font") as SubsetFont;
  const hb = await import("harfbuzzjs");

  const face = new hb.Face(new hb.Blob(await fontverter.convert(font, "truetype")));
  const shaper = new hb.Font(face);
  const codePointOf = new Map<number, number>();
  for (const codePoint of face.collectUnicodes()) {
    const glyph = shaper.nominalGlyph(codePoint);
    if (glyph !== undefined && !codePointOf.has(glyph)) codePointOf.set(glyph, codePoint);
  }
  const icons: string[] = [];
  let text = "";
  for (const word of candidates) {
    const buffer = new hb.Buffer();
    buffer.addText(word);
    buffer.guessSegmentProperties();
    hb.shape(shaper, buffer);
    const glyphs = buffer.getGlyphInfos();
    const codePoint = glyphs.length === 1 ? codePointOf.get(glyphs[0]!.codepoint) : undefined;
    if (word.length < 2 || codePoint === undefined) continue;
    icons.push(word);
    text += word + String.fromCodePoint(codePoint);
  }
  return { font: await subsetFont(font, text, { targetFormat: "woff2", noLayoutClosure: true }), icons };
}

/**
 * In builds, the package's style sheet is answered by a copy beside the
 * subset font, so the font file the build emits is the subset (its name
 * hashed from the subset's bytes). Development and tests keep the whole font.
 */
export function iconFontPlugin(root = process.cwd()): Plugin {
  const require = createRequire(join(root, "package.json"));
  const packageDir = dirname(require.resolve(`${ICON_PACKAGE}/package.json`));
  let workDir: string | null = null;
  let styleSheet = "";
  const removeWorkDir = () => {
    if (workDir) rmSync(workDir, { recursive: true, force: true });
    workDir = null;
  };

  return {
    name: "lomaru-icon-font",
    apply: "build",
    enforce: "pre",
    async buildStart() {
      const candidates = new Set<string>();
      for (const file of sourceFiles(join(root, "src"))) {
        for (const word of iconNameCandidates(readFileSync(file, "utf8"))) candidates.add(word);
      }
      const { font } = await subsetIconFont(readFileSync(join(packageDir, FONT_FILE)), [...candidates].sort(), require);
      // A folder of this build's own: builds into other output folders may run at the same time.
      workDir = mkdtempSync(join(tmpdir(), "lomaru-icon-font-"));
      writeFileSync(join(workDir, FONT_FILE), font);
      styleSheet = join(workDir, "sharp.css");
      writeFileSync(styleSheet, readFileSync(join(packageDir, "sharp.css")));
    },
    resolveId(source) {
      return source === STYLE_SHEET && workDir ? styleSheet : null;
    },
    buildEnd(error) {
      if (error) removeWorkDir();
    },
    closeBundle() {
      removeWorkDir();
    },
  };
}
