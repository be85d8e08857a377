// Readers of the screens' query keys. Unknown values fall back to the default.
export type LessonTab = "vocabulary" | "worksheet" | "listeningSpeaking" | "test";
export type TestDisplay = "thai" | "romanization" | "zhuyin" | "hanzi";
export type AuthMode = "create" | "signIn";

const LESSON_TABS: readonly LessonTab[] = ["vocabulary", "worksheet", "listeningSpeaking", "test"];
const TEST_DISPLAYS: readonly TestDisplay[] = ["thai", "romanization", "zhuyin", "hanzi"];

/** `lessonIds`: comma-separated, items trimmed, empty items dropped. */
export function parseLessonIds(value: string | null): string[] {
  if (!value) return [];
  return value
    .split(",")
    .map((item) => item.trim())
    .filter((item) => item.length > 0);
}

/** `tab` of a lesson; "vocabulary" unless one of the four tabs. */
export function parseLessonTab(value: string | null): LessonTab {
  return LESSON_TABS.includes(value as LessonTab) ? (value as LessonTab) : "vocabulary";
}

/** `mode` of the sign-in screen: "create" opens account creation, anything else sign-in. */
export function parseAuthMode(value: string | null): AuthMode {
  return value === "create" ? "create" : "signIn";
}

/** The lesson test's display: `display`, else `romanized` ("1" romanization, "0" Thai); none when neither says. */
export function parseTestDisplay(query: URLSearchParams): TestDisplay | null {
  const display = query.get("display");
  if (TEST_DISPLAYS.includes(display as TestDisplay)) return display as TestDisplay;
  const romanized = query.get("romanized");
  if (romanized === "1") return "romanization";
  if (romanized === "0") return "thai";
  return null;
}

function nonNegativeNumber(value: string | null): number | null {
  if (value === null || value.trim() === "") return null;
  const number = Number(value);
  return Number.isFinite(number) && number >= 0 ? number : null;
}

/** The culture player's `index` (non-negative number) and `t` (start second, non-negative). */
export function parseCultureStart(query: URLSearchParams): { index: number | null; startSecond: number | null } {
  return { index: nonNegativeNumber(query.get("index")), startSecond: nonNegativeNumber(query.get("t")) };
}
