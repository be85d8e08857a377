import { describe, expect, it } from "vitest";
import { localizedText, requireLocalizedValue } from "./localizedText";

describe("localizedText", () => {
  it.each([
    ["the requested language", { en: "Hello", fr: "Bonjour" }, "fr", "Bonjour"],
    ["English for a blank entry", { fr: "  ", en: "Hello" }, "fr", "Hello"],
    ["the only text, in another language", { "de-DE": "Hallo" }, "fr", "Hallo"],
    ["the first non-empty entry in stored order", { "ja-JP": "", "it-IT": "Ciao", "de-DE": "Hallo" }, "fr", "Ciao"],
    ["English for an unknown code", { fr: "Bonjour", en: "Hello" }, "xx", "Hello"],
    ["the fallback when nothing is usable", { en: "\u00a0" }, "en", "fallback"],
  ])("returns %s", (_label, map, code, expected) => {
    expect(localizedText(map, code, "fallback")).toBe(expected);
  });

  it("returns the fallback for an absent map", () => {
    expect(localizedText(undefined, "fr", "none")).toBe("none");
    expect(localizedText(null, "fr")).toBe("");
  });
});

describe("requireLocalizedValue", () => {
  it("accepts any present value and fails with the language named", () => {
    expect(requireLocalizedValue({ fr: "", en: "Hello" }, "fr")).toBe("");
    expect(requireLocalizedValue({ "de-DE": ["a"] }, "fr")).toEqual(["a"]);
    expect(() => requireLocalizedValue({}, "ja-JP")).toThrow('No localized value is available for app language "ja-JP".');
    expect(() => requireLocalizedValue(undefined, "fr")).toThrow('No localized value is available for app language "fr".');
  });
});
