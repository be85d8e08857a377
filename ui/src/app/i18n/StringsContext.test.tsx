import { act, cleanup, render, screen } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { LanguageProvider, useLanguage } from "./LanguageContext";
import { memoryLanguageChoice, type LanguageChoiceChange, type LanguageChoiceStore } from "./languageChoice";
import type { LanguageCode } from "./languages";
import { StringTableCache, type StringTableFile } from "./stringTables";
import { StringsProvider, useStrings } from "./StringsContext";

function deferred<T>() {
  let resolve!: (value: T) => void;
  let reject!: (error: unknown) => void;
  const promise = new Promise<T>((res, rej) => {
    resolve = res;
    reject = rej;
  });
  return { promise, resolve, reject };
}

const table = (documentTitle: string, greeting: string): StringTableFile => ({
  core: { documentTitle, greeting },
  onboarding: {},
  plurals: {},
});
const english = { core: { documentTitle: "Lomaru", greeting: "Hello", farewell: "Bye" }, onboarding: {}, plurals: {} };

function Probe() {
  const { t, tp, languageCode, isLoaded } = useStrings();
  return (
    <p data-testid="probe">
      {[languageCode, String(isLoaded), t("greeting"), t("farewell"), tp("missing", 2)].join("|")}
    </p>
  );
}

let switchTo: (code: LanguageCode) => void = () => {};
function Switcher() {
  const { setSelectedLanguage } = useLanguage();
  switchTo = (code) => void setSelectedLanguage(code);
  return null;
}

function setUp() {
  const loads = new Map<string, ReturnType<typeof deferred<StringTableFile>>>();
  const loader = (code: string) => () => {
    const pending = deferred<StringTableFile>();
    loads.set(code, pending);
    return pending.promise;
  };
  const cache = new StringTableCache({ fr: loader("fr"), "ja-JP": loader("ja-JP"), "de-DE": loader("de-DE") }, english);
  const choice = memoryLanguageChoice("en");
  render(
    <LanguageProvider store={choice}>
      <StringsProvider cache={cache}>
        <Switcher />
        <Probe />
      </StringsProvider>
    </LanguageProvider>,
  );
  const shown = () => screen.getByTestId("probe").textContent;
  return { loads, shown, choice };
}

afterEach(() => {
  cleanup();
  vi.restoreAllMocks();
  document.body.className = "";
});

describe("StringsProvider", () => {
  it("keeps the previous tables until the new ones arrive, then merges over English", async () => {
    const { loads, shown, choice } = setUp();
    expect(shown()).toBe("en|true|Hello|Bye|2");
    expect(document.title).toBe("Lomaru");

    act(() => switchTo("fr"));
    expect(shown()).toBe("en|false|Hello|Bye|2");
    expect(choice.saved).toEqual(["fr"]);

    await act(async () => loads.get("fr")!.resolve(table("Lomaru (fr)", "Bonjour")));
    expect(shown()).toBe("fr|true|Bonjour|Bye|2");
    expect(document.title).toBe("Lomaru (fr)");

    // Loaded tables stay cached: switching back and forth needs no new load.
    act(() => switchTo("en"));
    act(() => switchTo("fr"));
    expect(shown()).toBe("fr|true|Bonjour|Bye|2");
    expect(loads.size).toBe(1);
  });

  it("drops a change superseded before its tables arrive", async () => {
    const { loads, shown } = setUp();
    act(() => switchTo("ja-JP"));
    act(() => switchTo("de-DE"));
    await act(async () => loads.get("de-DE")!.resolve(table("Lomaru (de)", "Hallo")));
    await act(async () => loads.get("ja-JP")!.resolve(table("Lomaru (ja)", "こんにちは")));
    expect(shown()).toBe("de-DE|true|Hallo|Bye|2");
    expect(document.title).toBe("Lomaru (de)");
  });

  it("shows English with the new language reported when loading fails, and retries on the next choice", async () => {
    const errors = vi.spyOn(console, "error").mockImplementation(() => {});
    const { loads, shown } = setUp();
    act(() => switchTo("fr"));
    await act(async () => loads.get("fr")!.reject(new Error("offline")));
    expect(shown()).toBe("fr|true|Hello|Bye|2");
    expect(document.title).toBe("Lomaru");
    expect(errors).toHaveBeenCalledWith("[UIStringsContext] Failed to load strings:", expect.any(Error));

    act(() => switchTo("en"));
    act(() => switchTo("fr"));
    await act(async () => loads.get("fr")!.resolve(table("Lomaru (fr)", "Bonjour")));
    expect(shown()).toBe("fr|true|Bonjour|Bye|2");
  });
});

describe("LanguageProvider", () => {
  it("starts in the stored language and applies it to the document", () => {
    const choice = memoryLanguageChoice("ko-KR");
    function Show() {
      const { language, languages } = useLanguage();
      return <span data-testid="language">{`${language.nativeName} of ${languages.length}`}</span>;
    }
    render(
      <LanguageProvider store={choice}>
        <Show />
      </LanguageProvider>,
    );
    expect(screen.getByTestId("language").textContent).toBe("한국어 of 13");
    expect(document.documentElement.dataset.appLanguage).toBe("ko-KR");
    expect(document.body.classList.contains("lang-ko-KR")).toBe(true);
  });
});

describe("LanguageProvider and changes made elsewhere", () => {
  it("follows newer changes and ignores its own echoes and older news", async () => {
    let announce: (change: LanguageChoiceChange) => void = () => {};
    const pendingSave = deferred<LanguageChoiceChange>();
    const store: LanguageChoiceStore = {
      initial: () => "en",
      save: () => pendingSave.promise,
      subscribe: (listener) => {
        announce = listener;
        return () => {};
      },
    };
    function Show() {
      const { languageCode, setSelectedLanguage } = useLanguage();
      switchTo = (code) => void setSelectedLanguage(code);
      return <span data-testid="code">{languageCode}</span>;
    }
    render(
      <LanguageProvider store={store}>
        <Show />
      </LanguageProvider>,
    );
    const code = () => screen.getByTestId("code").textContent;

    act(() => announce({ code: "fr", revision: 1 }));
    expect(code()).toBe("fr");

    act(() => switchTo("ja-JP"));
    act(() => announce({ code: "ja-JP", revision: 2 })); // own echo while saving
    act(() => announce({ code: "de-DE", revision: 2 }));
    expect(code()).toBe("ja-JP");
    await act(async () => pendingSave.resolve({ code: "ja-JP", revision: 3 }));
    act(() => announce({ code: "ko-KR", revision: 3 })); // not newer than the save
    expect(code()).toBe("ja-JP");
    act(() => announce({ code: "vi-VN", revision: 4 }));
    expect(code()).toBe("vi-VN");
    expect(document.body.classList.contains("lang-vi-VN")).toBe(true);
  });
});
