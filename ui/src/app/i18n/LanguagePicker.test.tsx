import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, beforeAll, describe, expect, it } from "vitest";
import { LanguageProvider } from "./LanguageContext";
import { memoryLanguageChoice } from "./languageChoice";
import { CompactLanguagePicker, LanguagePicker } from "./LanguagePicker";
import { LANGUAGE_RECORDS } from "./languages";

beforeAll(() => {
  // Radix Select relies on pointer capture and scrolling, which jsdom lacks.
  Element.prototype.hasPointerCapture ??= () => false;
  Element.prototype.releasePointerCapture ??= () => {};
  Element.prototype.scrollIntoView ??= () => {};
});
afterEach(() => {
  cleanup();
  document.body.className = "";
});

function open(trigger: HTMLElement) {
  fireEvent.pointerDown(trigger, { button: 0, ctrlKey: false, pointerType: "mouse" });
}

describe("language pickers", () => {
  it("lists own names in registry order and selects the chosen language", async () => {
    const choice = memoryLanguageChoice("en");
    render(
      <LanguageProvider store={choice}>
        <LanguagePicker />
      </LanguageProvider>,
    );
    const trigger = screen.getByRole("combobox", { name: "Language" });
    expect(trigger.textContent).toContain("English");
    open(trigger);
    const options = screen.getAllByRole("option");
    expect(options.map((option) => option.textContent)).toEqual(LANGUAGE_RECORDS.map((record) => record.nativeName));
    await act(async () => fireEvent.click(screen.getByRole("option", { name: "日本語" })));
    expect(choice.saved).toEqual(["ja-JP"]);
    expect(document.documentElement.dataset.appLanguage).toBe("ja-JP");
    expect(screen.getByRole("combobox").textContent).toContain("日本語");
  });

  it("the compact picker shows the badge and can report the choice instead of selecting", async () => {
    const chosen: string[] = [];
    render(
      <LanguageProvider store={memoryLanguageChoice("zh-CN")}>
        <CompactLanguagePicker onChange={(code) => chosen.push(code)} />
      </LanguageProvider>,
    );
    const trigger = screen.getByRole("combobox");
    expect(trigger.textContent).toContain("简");
    expect(trigger.textContent).not.toContain("简体中文");
    open(trigger);
    await act(async () => fireEvent.click(screen.getByRole("option", { name: "Deutsch" })));
    expect(chosen).toEqual(["de-DE"]);
    expect(document.documentElement.dataset.appLanguage).toBe("zh-CN");
  });
});
