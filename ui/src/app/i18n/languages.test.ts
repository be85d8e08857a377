import { afterEach, describe, expect, it } from "vitest";
import { applyDocumentLanguage } from "./documentLanguage";
import {
  CONTENT_BUILD_ORDER,
  getContentLanguageSummary,
  getLanguageRecord,
  getLanguageSummary,
  LANGUAGE_CODES,
  LANGUAGE_RECORDS,
  languageFeature,
} from "./languages";

afterEach(() => {
  document.head.innerHTML = "";
  document.body.className = "";
});

describe("language registry", () => {
  it("lists the thirteen languages in registry order, and the build order", () => {
    expect(LANGUAGE_RECORDS.map((record) => record.code)).toEqual([...LANGUAGE_CODES]);
    expect(CONTENT_BUILD_ORDER.slice(9)).toEqual(["ru-RU", "vi-VN", "zh-CN", "zh-TW"]);
    expect([...CONTENT_BUILD_ORDER].sort()).toEqual([...LANGUAGE_CODES].sort());
  });

  it("falls back to English for anything that is not a code", () => {
    for (const value of ["xx", "", undefined, null, 7, "de"]) expect(getLanguageRecord(value).code).toBe("en");
    expect(getLanguageSummary("ja-JP")).toEqual({ code: "ja-JP", name: "Japanese", nativeName: "日本語" });
    expect(getContentLanguageSummary("zh-TW").code).toBe("zh-TW");
    expect(languageFeature("zh-TW", "chinesePhonetics")).toBe(true);
    expect(languageFeature("zh-CN", "chinesePhonetics")).toBe(false);
  });
});

describe("applyDocumentLanguage", () => {
  const sheets = () => Array.from(document.querySelectorAll("link[rel=stylesheet]"), (link) => link.id);

  it("sets the markers, swaps the body class and keeps each style sheet once", () => {
    document.body.classList.add("thai-looped");
    applyDocumentLanguage("ja-JP");
    expect(document.documentElement.lang).toBe("ja-JP");
    expect(document.documentElement.dataset.appLanguage).toBe("ja-JP");
    expect(document.body.classList.contains("lang-ja-JP")).toBe(true);
    expect(document.getElementById("lomaru-jp-fonts")?.getAttribute("href")).toBe("/fonts-jp.css?v=2026-08-27");

    applyDocumentLanguage("zh-CN");
    expect(document.documentElement.lang).toBe("zh-Hans-CN");
    expect(document.body.classList.contains("lang-ja-JP")).toBe(false);
    expect(document.body.classList.contains("lang-zh-CN")).toBe(true);

    applyDocumentLanguage("en");
    applyDocumentLanguage("ja-JP");
    applyDocumentLanguage("en");
    expect(document.body.className).toBe("thai-looped");
    expect(document.documentElement.dataset.appLanguage).toBe("en");
    expect(sheets()).toEqual(["lomaru-jp-fonts", "lomaru-sc-fonts"]);
  });

  it("shares one sheet between Russian and Vietnamese", () => {
    applyDocumentLanguage("ru-RU");
    applyDocumentLanguage("vi-VN");
    expect(sheets()).toEqual(["lomaru-international-latin-fonts"]);
    expect(document.body.className).toBe("lang-vi-VN");
  });
});
