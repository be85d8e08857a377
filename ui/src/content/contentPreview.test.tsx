import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { MemoryRouter, Route, Routes } from "react-router";
import { afterEach, describe, expect, it, vi } from "vitest";
import { LanguageProvider, memoryLanguageChoice, StringsProvider } from "@/app/i18n";
import { invoke } from "@/bridge/invoke";
import { CatalogPreviewScreen } from "./screens/CatalogPreviewScreen";
import { LessonPreviewScreen } from "./screens/LessonPreviewScreen";

vi.mock("@/bridge/invoke", () => ({ invoke: vi.fn() }));
const invokeMock = vi.mocked(invoke) as unknown as ReturnType<typeof vi.fn>;

afterEach(() => {
  cleanup();
  invokeMock.mockReset();
});

const summary = { worksheetCount: 0, exerciseCount: 0, hasListeningSpeaking: false, vocabularyWords: [] };
const placeholderUnits = {
  languageCode: "en",
  isCatalogHydrated: false,
  units: [
    {
      id: 1,
      title: { en: "Essential Foundations" },
      lessons: [
        { id: "1.0", title: { en: "Introduction" }, vocabulary: [], worksheet: [], listeningSpeaking: null, contentSummary: summary },
        { id: "1.10", title: { en: "Tenth" }, vocabulary: [], worksheet: [], listeningSpeaking: null, contentSummary: summary },
      ],
    },
    { id: 2, title: { en: "Expanding Daily Life" }, lessons: [] },
  ],
};
const state = (error: string | null) => ({ languageCode: "en", isLoaded: true, isCatalogHydrated: error === null, error, loadingUnits: [] });

const lesson = {
  id: "1.0",
  title: { en: "Introduction" },
  vocabulary: [{ thai: "น้ำ", phonetic: "náam", translations: { en: "water" }, audioUrl: "https://x/vocab-e19-e49-e33.opus" }],
  worksheet: [
    { type: "CULTURAL_NOTE", title: { en: "The wai" }, content: { en: "Palms together." } },
    { type: "MATCHING", prompt: { en: "Match." }, pairs: [{ prompt: { en: "สวัสดี" }, answer: { en: "hello" } }] },
    {
      type: "MULTIPLE_CHOICE",
      prompt: { en: "Choose." },
      questions: [{ question: { en: "Which means water?" }, options: [{ en: "น้ำ" }, { en: "ไฟ" }], correctIndex: 0 }],
    },
    { type: "JUMBLED_SENTENCE", prompt: { en: "Order." }, sentences: [{ correctOrder: ["ผม", "ชื่อ", "ทอม"], hint: { en: "My name is Tom." } }] },
  ],
  listeningSpeaking: null,
};
const lessonLoad = (overrides: object = {}) => ({ languageCode: "en", lessonId: "1.0", kind: "curriculum", stale: false, lesson, ...overrides });

type Handler = (args?: Record<string, unknown>) => unknown;
function serve(handlers: Record<string, Handler>) {
  invokeMock.mockImplementation(async (name: string, args?: Record<string, unknown>) => {
    const handler = handlers[name];
    if (!handler) throw new Error(`unexpected command ${name}`);
    return handler(args);
  });
}

function renderAt(path: string) {
  return render(
    <LanguageProvider store={memoryLanguageChoice("en")}>
      <StringsProvider>
        <MemoryRouter initialEntries={[path]}>
          <Routes>
            <Route path="/home" element={<CatalogPreviewScreen />} />
            <Route path="/lessons/:lessonId" element={<LessonPreviewScreen />} />
          </Routes>
        </MemoryRouter>
      </StringsProvider>
    </LanguageProvider>,
  );
}

describe("catalog preview", () => {
  it("lists the units and their lessons, linking each lesson", async () => {
    serve({
      "curriculum.units": () => placeholderUnits,
      "curriculum.loadCatalog": () => ({ ...placeholderUnits, isCatalogHydrated: true }),
      "curriculum.state": () => state(null),
    });
    renderAt("/home");
    expect(await screen.findByRole("heading", { name: "Unit 1: Essential Foundations" })).toBeTruthy();
    const links = screen.getAllByRole("link").map((link) => [link.textContent, link.getAttribute("href")]);
    expect(links).toEqual([
      ["1.0: Introduction", "/lessons/1.0"],
      ["1.10: Tenth", "/lessons/1.10"],
    ]);
    expect(screen.getByText("No lessons yet for unit 2.")).toBeTruthy();
    expect(screen.queryByRole("alert")).toBeNull();
  });

  it("shows the inline error until Try Again succeeds", async () => {
    let failing = true;
    const retry = vi.fn();
    serve({
      "curriculum.units": () => placeholderUnits,
      "curriculum.loadCatalog": () => {
        if (failing) throw new Error("Content database request timed out");
        return placeholderUnits;
      },
      "curriculum.state": () => state(failing ? "Content database request timed out" : null),
      "curriculum.retry": () => {
        retry();
        failing = false;
        return state(null);
      },
    });
    renderAt("/home");
    const alert = await screen.findByRole("alert");
    expect(alert.textContent).toContain("Failed to load more items.");
    // The placeholders stay listed under the alert.
    expect(screen.getByRole("link", { name: "1.0: Introduction" })).toBeTruthy();
    await act(async () => fireEvent.click(screen.getByRole("button", { name: "Try Again" })));
    expect(retry).toHaveBeenCalledTimes(1);
    expect(screen.queryByRole("alert")).toBeNull();
  });
});

describe("lesson preview", () => {
  it("shows the lesson's title, vocabulary and worksheet items", async () => {
    serve({ "curriculum.loadLesson": (args) => (args?.lessonId === "1.0" ? lessonLoad() : lessonLoad({ lesson: null })) });
    renderAt("/lessons/1.0");
    expect(await screen.findByRole("heading", { level: 1, name: "1.0: Introduction" })).toBeTruthy();
    const vocabulary = screen.getByRole("region", { name: "Vocabulary" });
    expect(vocabulary.textContent).toContain("น้ำ · náam · water");
    const worksheet = screen.getByRole("region", { name: "Worksheets" });
    for (const text of ["The wai", "Palms together.", "สวัสดี — hello", "Which means water?", "ผม ชื่อ ทอม — My name is Tom."]) {
      expect(worksheet.textContent).toContain(text);
    }
  });

  it("repeats a load that went stale and returns home for a lesson the course does not have", async () => {
    let calls = 0;
    serve({
      "curriculum.loadLesson": (args) => {
        calls += 1;
        if (args?.lessonId === "9.9") return lessonLoad({ lessonId: "9.9", lesson: null });
        return calls === 1 ? lessonLoad({ stale: true, lesson: null }) : lessonLoad();
      },
      "curriculum.units": () => placeholderUnits,
      "curriculum.loadCatalog": () => placeholderUnits,
      "curriculum.state": () => state(null),
    });
    renderAt("/lessons/1.0");
    expect(await screen.findByRole("heading", { level: 1, name: "1.0: Introduction" })).toBeTruthy();
    expect(calls).toBe(2);
    cleanup();
    renderAt("/lessons/9.9");
    expect(await screen.findByTestId("catalog-preview")).toBeTruthy();
  });

  it("offers Try Again after a failed load", async () => {
    let failing = true;
    serve({
      "curriculum.loadLesson": () => {
        if (failing) throw new Error("Invalid content database");
        return lessonLoad();
      },
      "curriculum.retry": () => {
        failing = false;
        return state(null);
      },
    });
    renderAt("/lessons/1.0");
    expect((await screen.findByRole("alert")).textContent).toContain("Failed to load more items.");
    await act(async () => fireEvent.click(screen.getByRole("button", { name: "Try Again" })));
    expect(await screen.findByRole("heading", { level: 1, name: "1.0: Introduction" })).toBeTruthy();
  });
});
