// The table of screens and their addresses. Routes match exactly, in this
// order; the first match wins. Every route from "/home" down is a signed-in
// route, loaded on first use. Any other path goes to "/".
export type RouteAccess = "start" | "welcome" | "auth" | "onboarding" | "signedIn";

export interface ScreenRoute {
  path: string;
  /** The screen's module and export name: src/<feature>/[<part>/]screens/<screen>.tsx exports <screen>. */
  screen: string;
  access: RouteAccess;
  /** Parameters that must be digits only. */
  digitParams?: readonly string[];
}

export const SCREEN_TABLE: readonly ScreenRoute[] = [
  { path: "/", screen: "StartDecision", access: "start" },
  { path: "/welcome", screen: "Welcome", access: "welcome" },
  { path: "/auth", screen: "AuthScreen", access: "auth" },
  { path: "/onboarding", screen: "OnboardingScreen", access: "onboarding" },
  { path: "/install", screen: "InstallScreen", access: "signedIn" },
  { path: "/home", screen: "HomeScreen", access: "signedIn" },
  { path: "/lessons/:lessonId/test", screen: "LessonTestScreen", access: "signedIn" },
  { path: "/lessons/:lessonId", screen: "LessonScreen", access: "signedIn" },
  { path: "/conversation/topics", screen: "ConversationTopicsScreen", access: "signedIn" },
  { path: "/conversation/:topicId/analysis", screen: "ConversationAnalysisScreen", access: "signedIn", digitParams: ["topicId"] },
  { path: "/conversation/:topicId", screen: "ConversationScreen", access: "signedIn", digitParams: ["topicId"] },
  { path: "/writing/analysis/word", screen: "WordWritingAnalysisScreen", access: "signedIn" },
  { path: "/writing/analysis/free", screen: "FreeWritingAnalysisScreen", access: "signedIn" },
  { path: "/writing/menu", screen: "WritingMenuScreen", access: "signedIn" },
  { path: "/writing/free", screen: "FreeWritingScreen", access: "signedIn" },
  { path: "/writing/alphabet/:categoryId", screen: "AlphabetWritingScreen", access: "signedIn" },
  { path: "/writing/lessons/:lessonId", screen: "LessonWritingScreen", access: "signedIn" },
  { path: "/writing/lessons", screen: "WritingLessonsScreen", access: "signedIn" },
  { path: "/reading/lessons/:lessonId/practice", screen: "ReadingPracticeScreen", access: "signedIn" },
  { path: "/reading/lessons/:lessonId", screen: "ReadingLessonScreen", access: "signedIn" },
  { path: "/reading/lessons", screen: "ReadingLessonsScreen", access: "signedIn" },
  { path: "/units/:unitId/test", screen: "UnitTestScreen", access: "signedIn" },
  { path: "/speech/:speechId", screen: "SpeechPracticeScreen", access: "signedIn" },
  { path: "/speech", screen: "SpeechSelectorScreen", access: "signedIn" },
  { path: "/stories/generate/custom/:scenarioId", screen: "CustomScenarioStoryScreen", access: "signedIn" },
  { path: "/stories/generate/scenario/:scenarioId", screen: "ScenarioStoryScreen", access: "signedIn" },
  { path: "/stories/generate/lesson", screen: "LessonStoryScreen", access: "signedIn" },
  { path: "/stories/news/:articleId", screen: "NewsStoryScreen", access: "signedIn" },
  { path: "/stories/story/:storyId", screen: "StoryReaderScreen", access: "signedIn" },
  { path: "/stories", screen: "StoriesScreen", access: "signedIn" },
  { path: "/culture/series/:seriesId", screen: "CultureSeriesScreen", access: "signedIn" },
  { path: "/culture/:contentId", screen: "CulturePlayerScreen", access: "signedIn" },
  { path: "/culture", screen: "CultureFeedScreen", access: "signedIn" },
  { path: "/vocabulary", screen: "VocabularyScreen", access: "signedIn" },
  { path: "/review", screen: "ReviewScreen", access: "signedIn" },
];

export interface ScreenMatch {
  route: ScreenRoute;
  params: Record<string, string>;
}

const DIGITS = /^[0-9]+$/;

function matchPath(pattern: string, pathname: string): Record<string, string> | null {
  const want = pattern.split("/").filter(Boolean);
  const have = pathname.split("/").filter(Boolean);
  if (want.length !== have.length) return null;
  const params: Record<string, string> = {};
  for (let i = 0; i < want.length; i++) {
    if (want[i].startsWith(":")) {
      let value: string;
      try {
        value = decodeURIComponent(have[i]);
      } catch {
        return null;
      }
      params[want[i].slice(1)] = value;
    } else if (want[i] !== have[i]) {
      return null;
    }
  }
  return params;
}

/** The first route of the table that matches the path exactly, or null (which goes to "/"). */
export function matchScreen(pathname: string): ScreenMatch | null {
  const path = pathname.length > 1 ? pathname.replace(/\/+$/, "") : pathname;
  for (const route of SCREEN_TABLE) {
    const params = matchPath(route.path, path || "/");
    if (!params) continue;
    if (route.digitParams?.some((name) => !DIGITS.test(params[name] ?? ""))) continue;
    return { route, params };
  }
  return null;
}
