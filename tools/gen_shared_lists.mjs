#!/usr/bin/env node
// Generates both sides' copies of the lists the core and the interface share,
// from one data file each: the language registry (data/languages.json) and the
// local settings keys (data/settings_keys.json).
//   node gen_shared_lists.mjs DATA_DIR CPP_HEADER TS_DIR          write the outputs
//   node gen_shared_lists.mjs DATA_DIR CPP_HEADER TS_DIR --check  fail when an output differs
import { readFileSync, writeFileSync, mkdirSync, existsSync } from "node:fs";
import { dirname, join } from "node:path";

const [dataDir, cppHeader, tsDir, mode] = process.argv.slice(2);
if (!dataDir || !cppHeader || !tsDir) {
  console.error("usage: gen_shared_lists.mjs DATA_DIR CPP_HEADER TS_DIR [--check]");
  process.exit(2);
}
const languages = JSON.parse(readFileSync(join(dataDir, "languages.json"), "utf8"));
const settings = JSON.parse(readFileSync(join(dataDir, "settings_keys.json"), "utf8"));
const banner = "Generated from data/languages.json and data/settings_keys.json by tools/gen_shared_lists.mjs. Do not edit.";

const constantName = (name) => "k" + name[0].toUpperCase() + name.slice(1);
const cppString = (text) => JSON.stringify(text);
const comment = (entry) => (entry.note ? `  // ${entry.note}` : "");

const codes = languages.languages.map((record) => record.code);
const cpp = `// ${banner}
#pragma once
#include <array>
#include <string_view>

namespace lomaru::app::settings_keys {

${settings.keys.map((e) => `inline constexpr const char* ${constantName(e.name)} = ${cppString(e.key)};${comment(e)}`).join("\n")}

// Keys made of a prefix and an account id, a date or a tool.
${settings.prefixes.map((p) => `inline constexpr const char* ${constantName(p.name)}Prefix = ${cppString(p.prefix)};  // + ${p.parts.join(" + \":\" + ")}`).join("\n")}

inline constexpr std::array<std::string_view, ${settings.themeIds.length}> kThemeIds = {${settings.themeIds.map(cppString).join(", ")}};
inline constexpr std::array<std::string_view, ${settings.themeModes.length}> kThemeModes = {${settings.themeModes.map(cppString).join(", ")}};
inline constexpr std::array<std::string_view, ${codes.length}> kLanguageCodes = {${codes.map(cppString).join(", ")}};

}  // namespace lomaru::app::settings_keys
`;

const local = settings.keys.filter((e) => !e.window);
const windowKeys = settings.keys.filter((e) => e.window);
const tsSettings = `// ${banner}

/** Every key of the local settings store. Features own the meaning and format of their keys. */
export const SettingsKeys = {
${local.map((e) => `${e.note ? `  /** ${e.note} */\n` : ""}  ${e.name}: ${JSON.stringify(e.key)},`).join("\n")}
} as const;

/** Keys kept in the window store: they end when the window closes. */
export const WindowKeys = {
${windowKeys.map((e) => `  ${e.name}: ${JSON.stringify(e.key)},`).join("\n")}
} as const;

/** Keys made of a prefix and an account id, a date or a tool. */
export const SettingsKeyFor = {
${settings.prefixes
  .map((p) => `  ${p.name}: (${p.parts.map((part) => `${part}: string`).join(", ")}) => \`${p.prefix}${p.parts.map((part) => "${" + part + "}").join(":")}\`,`)
  .join("\n")}
} as const;

export const THEME_IDS = ${JSON.stringify(settings.themeIds)} as const;
export const THEME_MODES = ${JSON.stringify(settings.themeModes)} as const;
`;

const tsLanguages = `// ${banner}

/** The codes in registry order: the order of the language pickers. */
export const LANGUAGE_CODES = ${JSON.stringify(codes)} as const;

/** The order in which content carrying one text per language is built. */
export const CONTENT_BUILD_ORDER = ${JSON.stringify(languages.contentBuildOrder)} as const;

/** Every language's record, in registry order. */
export const LANGUAGE_REGISTRY = ${JSON.stringify(languages.languages, null, 2)};
`;

const outputs = [
  [cppHeader, cpp],
  [join(tsDir, "settingsKeys.ts"), tsSettings],
  [join(tsDir, "languageRegistry.ts"), tsLanguages],
];
let stale = false;
for (const [path, text] of outputs) {
  const current = existsSync(path) ? readFileSync(path, "utf8") : "";
  if (current === text) continue;
  if (mode === "--check") {
    console.error(`${path} does not match the shared lists; rebuild to regenerate it.`);
    stale = true;
  } else {
    mkdirSync(dirname(path), { recursive: true });
    writeFileSync(path, text);
  }
}
if (stale) process.exit(1);
