// Address builders for every screen. Parameters are always percent-encoded.
import type { AuthMode, LessonTab, TestDisplay } from "./queryParams";

const segment = (value: string | number) => encodeURIComponent(String(value));

function withQuery(path: string, query: Record<string, string | number | undefined | null>): string {
  const search = new URLSearchParams();
  for (const [key, value] of Object.entries(query)) if (value !== undefined && value !== null) search.set(key, String(value));
  const text = search.toString();
  return text ? `${path}?${text}` : path;
}

export const addresses = {
  start: () => "/",
  welcome: () => "/welcome",
  auth: (mode: AuthMode = "signIn") => withQuery("/auth", { mode }),
  onboarding: () => "/onboarding",
  install: () => "/install",
  home: () => "/home",
  lessonTest: (lessonId: string, options: { display?: TestDisplay; romanized?: boolean } = {}) =>
    withQuery(`/lessons/${segment(lessonId)}/test`, {
      display: options.display,
      romanized: options.romanized === undefined ? undefined : options.romanized ? "1" : "0",
    }),
  lesson: (lessonId: string, options: { tab?: LessonTab; word?: string } = {}) =>
    withQuery(`/lessons/${segment(lessonId)}`, { tab: options.tab, word: options.word }),
  conversationTopics: () => "/conversation/topics",
  conversationAnalysis: (topicId: string | number) => `/conversation/${segment(topicId)}/analysis`,
  conversation: (topicId: string | number) => `/conversation/${segment(topicId)}`,
  wordWritingAnalysis: () => "/writing/analysis/word",
  freeWritingAnalysis: () => "/writing/analysis/free",
  writingMenu: () => "/writing/menu",
  freeWriting: () => "/writing/free",
  alphabetWriting: (categoryId: string) => `/writing/alphabet/${segment(categoryId)}`,
  lessonWriting: (lessonId: string) => `/writing/lessons/${segment(lessonId)}`,
  writingLessons: () => "/writing/lessons",
  readingPractice: (lessonId: string) => `/reading/lessons/${segment(lessonId)}/practice`,
  readingLesson: (lessonId: string) => `/reading/lessons/${segment(lessonId)}`,
  readingLessons: () => "/reading/lessons",
  unitTest: (unitId: string | number) => `/units/${segment(unitId)}/test`,
  speechPractice: (speechId: string) => `/speech/${segment(speechId)}`,
  speechSelector: () => "/speech",
  customScenarioStory: (scenarioId: string) => `/stories/generate/custom/${segment(scenarioId)}`,
  scenarioStory: (scenarioId: string) => `/stories/generate/scenario/${segment(scenarioId)}`,
  lessonStory: (lessonIds: readonly string[]) => withQuery("/stories/generate/lesson", { lessonIds: lessonIds.join(",") }),
  newsStory: (articleId: string) => `/stories/news/${segment(articleId)}`,
  storyReader: (storyId: string) => `/stories/story/${segment(storyId)}`,
  stories: () => "/stories",
  cultureSeries: (seriesId: string) => `/culture/series/${segment(seriesId)}`,
  culturePlayer: (contentId: string, options: { index?: number; startSecond?: number } = {}) =>
    withQuery(`/culture/${segment(contentId)}`, {
      index: options.index !== undefined && options.index >= 0 ? options.index : undefined,
      t: options.startSecond !== undefined && options.startSecond >= 0 ? Math.floor(options.startSecond) : undefined,
    }),
  cultureFeed: () => "/culture",
  vocabulary: () => "/vocabulary",
  review: () => "/review",
} as const;
