// Build step: one style sheet per script (fonts-jp.css, ...) at a fixed
// address, made from the fontsource packages' per-subset faces. Each face keeps
// its unicode-range, so the engine fetches only the subsets a page uses. The
// font files are emitted as hashed assets; nothing is loaded until
// applyDocumentLanguage adds the sheet for a language that needs it.
import { readFileSync } from "node:fs";
import { createRequire } from "node:module";
import { dirname, join } from "node:path";
import type { Plugin } from "vite";

export interface ScriptFontSheet {
  /** Address of the sheet at the root of the interface. */
  fileName: string;
  /** The face name the interface uses. */
  family: string;
  /** Fontsource variable package; its wght.css lists one face per subset. */
  fontPackage: string;
  /** Subsets to keep; all when absent. */
  subsets?: readonly string[];
}

export const SCRIPT_FONT_SHEETS: readonly ScriptFontSheet[] = [
  { fileName: "fonts-jp.css", family: "Noto Sans JP", fontPackage: "@fontsource-variable/noto-sans-jp" },
  { fileName: "fonts-kr.css", family: "Noto Sans KR", fontPackage: "@fontsource-variable/noto-sans-kr" },
  { fileName: "fonts-sc.css", family: "Noto Sans SC", fontPackage: "@fontsource-variable/noto-sans-sc" },
  { fileName: "fonts-cjk.css", family: "Noto Sans TC", fontPackage: "@fontsource-variable/noto-sans-tc" },
  {
    fileName: "fonts-international-latin.css",
    family: "Noto Sans International",
    fontPackage: "@fontsource-variable/noto-sans",
    // Cyrillic and Vietnamese, with the Latin letters they are written beside.
    subsets: ["latin", "latin-ext", "cyrillic", "cyrillic-ext", "vietnamese"],
  },
];

export interface FontFace {
  subset: string;
  files: string[];
  css: string;
}

const FACE = /\/\*\s*([\w\[\]-]+)\s*\*\/\s*@font-face\s*\{([^}]*)\}/g;
const FILE_URL = /url\(\.\/files\/([\w.\[\]-]+)\)/g;

/**
 * The faces of a fontsource sheet, renamed to `family`, with each file address
 * given by `urlFor`. The subset is the comment's name between the package name
 * and the style ("noto-sans-cyrillic-ext-wght-normal" → "cyrillic-ext").
 */
export function scriptFontFaces(sheet: ScriptFontSheet, source: string, urlFor: (file: string) => string): FontFace[] {
  const base = sheet.fontPackage.slice(sheet.fontPackage.indexOf("/") + 1);
  const faces: FontFace[] = [];
  for (const [, label, body] of source.matchAll(FACE)) {
    if (!label!.startsWith(`${base}-`) || !label!.endsWith("-wght-normal")) continue;
    const subset = label!.slice(base.length + 1, -"-wght-normal".length);
    if (sheet.subsets && !sheet.subsets.includes(subset)) continue;
    const files: string[] = [];
    const rewritten = body!
      .replace(/font-family:[^;]*;/, `font-family: '${sheet.family}';`)
      .replace(FILE_URL, (_, file: string) => {
        files.push(file);
        return `url(${urlFor(file)})`;
      });
    faces.push({ subset, files, css: `@font-face {${rewritten}}` });
  }
  return faces;
}

export function scriptFontsPlugin(sheets: readonly ScriptFontSheet[] = SCRIPT_FONT_SHEETS, root = process.cwd()): Plugin {
  const require = createRequire(join(root, "package.json"));
  const packageDir = (name: string) => dirname(require.resolve(`${name}/package.json`));
  const source = (sheet: ScriptFontSheet) => readFileSync(join(packageDir(sheet.fontPackage), "wght.css"), "utf8");

  return {
    name: "lomaru-script-fonts",
    // The development server answers the sheets with the package files in place.
    configureServer(server) {
      server.middlewares.use((req, res, next) => {
        const path = (req.url ?? "").split("?")[0]!.slice(1);
        const sheet = sheets.find((candidate) => candidate.fileName === path);
        if (!sheet) return next();
        const files = join(packageDir(sheet.fontPackage), "files");
        const faces = scriptFontFaces(sheet, source(sheet), (file) => `/@fs${join(files, file)}`);
        res.setHeader("Content-Type", "text/css");
        res.end(faces.map((face) => face.css).join("\n"));
      });
    },
    generateBundle() {
      for (const sheet of sheets) {
        const files = join(packageDir(sheet.fontPackage), "files");
        const faces = scriptFontFaces(sheet, source(sheet), (file) => {
          const ref = this.emitFile({ type: "asset", name: file, source: readFileSync(join(files, file)) });
          return this.getFileName(ref);
        });
        if (faces.length === 0) this.error(`No font faces found for ${sheet.fileName} in ${sheet.fontPackage}`);
        this.emitFile({ type: "asset", fileName: sheet.fileName, source: faces.map((face) => face.css).join("\n") });
      }
    },
  };
}
