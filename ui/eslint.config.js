// The interface's folders and what each may import (besides packages):
//   bridge/      the typed client and events: nothing of ours
//   components/  shared building blocks: only components/
//   app/         the frame: app/, bridge/, components/
//   <feature>/   a subsystem's screens (accounts/, content/, ...): app/,
//                bridge/, components/ and its own folder, never another feature
// Shared code goes to app/ or components/. A folder is reached from outside
// by "@/<folder>/..."; a relative path stays inside its own folder (one that
// climbs out of src/ altogether, to data/, is allowed).
import { readdirSync } from "node:fs";
import { join } from "node:path";
import { fileURLToPath } from "node:url";
import babelParser from "@babel/eslint-parser";

const SRC = fileURLToPath(new URL("./src", import.meta.url));
const SHARED = ["app", "bridge", "components"];
const ALLOWED = { bridge: ["bridge"], components: ["components"], app: SHARED };

const folders = readdirSync(SRC, { withFileTypes: true })
  .filter((entry) => entry.isDirectory())
  .map((entry) => entry.name);

/** How many folders deep the source files below `dir` go. */
function depth(dir) {
  const below = readdirSync(dir, { withFileTypes: true }).filter((entry) => entry.isDirectory());
  return below.length === 0 ? 0 : 1 + Math.max(...below.map((entry) => depth(join(dir, entry.name))));
}

const oneOf = (names) => `(${names.join("|")})`;

/** The rule for the files `levels` folders below src/<folder>/. */
function boundary(folder, levels) {
  const allowed = ALLOWED[folder] ?? [...SHARED, folder];
  const message = `src/${folder}/ imports only from ${allowed.map((name) => `${name}/`).join(", ")}.`;
  return {
    files: [`src/${folder}/${"*/".repeat(levels)}*.{ts,tsx}`],
    rules: {
      "no-restricted-imports": [
        "error",
        {
          patterns: [
            // "@/<other folder>"
            { regex: `^@/(?!${oneOf(allowed)}(/|$))`, message },
            // "../" as far as src/, then into another folder
            { regex: `^(\\.\\./){${levels + 1}}(?!${oneOf(allowed)}(/|$))[^./]`, message },
          ],
        },
      ],
    },
  };
}

const parserFor = (plugins) => ({
  parser: babelParser,
  parserOptions: {
    requireConfigFile: false,
    babelOptions: { babelrc: false, configFile: false, parserOpts: { plugins } },
  },
});

export default [
  { ignores: ["dist/**"] },
  { files: ["src/**/*.ts"], languageOptions: parserFor(["typescript"]) },
  { files: ["src/**/*.tsx"], languageOptions: parserFor(["typescript", "jsx"]) },
  {
    // The entry module starts the frame.
    files: ["src/*.{ts,tsx}"],
    rules: {
      "no-restricted-imports": [
        "error",
        { patterns: [{ regex: `^@/(?!${oneOf(SHARED)}(/|$))`, message: "src/main.tsx starts the frame: it imports only from app/, bridge/, components/." }] },
      ],
    },
  },
  ...folders.flatMap((folder) => Array.from({ length: depth(join(SRC, folder)) + 1 }, (_, levels) => boundary(folder, levels))),
];
