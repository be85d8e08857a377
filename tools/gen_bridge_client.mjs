#!/usr/bin/env node
// Generates the interface's typed command client and event payload types from
// the catalogue that the program prints, so the two sides cannot drift.
//   node gen_bridge_client.mjs CATALOG.json OUT.ts          write OUT.ts
//   node gen_bridge_client.mjs CATALOG.json OUT.ts --check  fail when OUT.ts differs
import { readFileSync, writeFileSync, mkdirSync, existsSync } from "node:fs";
import { dirname } from "node:path";

const [catalogPath, outPath, mode] = process.argv.slice(2);
if (!catalogPath || !outPath) {
  console.error("usage: gen_bridge_client.mjs CATALOG.json OUT.ts [--check]");
  process.exit(2);
}
const catalog = JSON.parse(readFileSync(catalogPath, "utf8"));
const named = new Map();

function quote(key) {
  return /^[A-Za-z_$][A-Za-z0-9_$]*$/.test(key) ? key : JSON.stringify(key);
}

function typeOf(schema, indent = "") {
  if (schema.title) {
    const body = typeOf({ ...schema, title: undefined }, "");
    const existing = named.get(schema.title);
    if (existing !== undefined && existing !== body) throw new Error(`Two different records are named ${schema.title}`);
    named.set(schema.title, body);
    return schema.title;
  }
  if (schema.anyOf) return schema.anyOf.map((s) => typeOf(s, indent)).join(" | ");
  if (schema.enum) return schema.enum.map((v) => JSON.stringify(v)).join(" | ");
  switch (schema.type) {
    case "string": return "string";
    case "integer":
    case "number": return "number";
    case "boolean": return "boolean";
    case "null": return "null";
    case "array": return `Array<${typeOf(schema.items, indent)}>`;
    case "object": {
      const props = schema.properties ?? {};
      const required = new Set(schema.required ?? []);
      const keys = Object.keys(props);
      const extra = schema.additionalProperties;
      if (keys.length === 0) {
        if (extra && typeof extra === "object") return `Record<string, ${typeOf(extra, indent)}>`;
        return extra === false ? "Record<string, never>" : "Record<string, unknown>";
      }
      const inner = indent + "  ";
      const lines = keys.map((k) => `${inner}${quote(k)}${required.has(k) ? "" : "?"}: ${typeOf(props[k], inner)};`);
      return `{\n${lines.join("\n")}\n${indent}}`;
    }
    default: return "unknown";
  }
}

const commands = [...catalog.commands].sort((a, b) => a.name.localeCompare(b.name));
const args = commands.map((c) => `  ${JSON.stringify(c.name)}: ${typeOf(c.arguments, "  ")};`);
const results = commands.map((c) => `  ${JSON.stringify(c.name)}: ${typeOf(c.result, "  ")};`);
const events = [...(catalog.events ?? [])].sort((a, b) => a.name.localeCompare(b.name));
const payloads = events.map((e) => `  /** ${e.summary} */\n  ${JSON.stringify(e.name)}: ${typeOf(e.payload, "  ")};`);
const records = [...named.entries()]
  .sort(([a], [b]) => a.localeCompare(b))
  .map(([name, body]) => (body.startsWith("{") ? `export interface ${name} ${body}\n` : `export type ${name} = ${body};\n`));

const text = `// Generated from the command catalogue by tools/gen_bridge_client.mjs. Do not edit.

${records.join("\n")}
export interface CommandArgs {
${args.join("\n")}
}

export interface CommandResults {
${results.join("\n")}
}

export type CommandName = keyof CommandArgs;

export const commandNames: readonly CommandName[] = ${JSON.stringify(commands.map((c) => c.name))};

export interface EventPayloads {
${payloads.join("\n")}
}

export type EventName = keyof EventPayloads;
`;

if (mode === "--check") {
  const current = existsSync(outPath) ? readFileSync(outPath, "utf8") : "";
  if (current !== text) {
    console.error(`${outPath} does not match the command catalogue; rebuild to regenerate it.`);
    process.exit(1);
  }
  console.log("The command client matches the catalogue.");
} else {
  mkdirSync(dirname(outPath), { recursive: true });
  const current = existsSync(outPath) ? readFileSync(outPath, "utf8") : "";
  if (current !== text) writeFileSync(outPath, text);
}
