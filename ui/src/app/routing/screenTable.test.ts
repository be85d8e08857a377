import { describe, expect, it } from "vitest";
import { matchRoutes } from "react-router";
import { matchScreen, SCREEN_TABLE } from "./screenTable";
import { addresses } from "./addresses";
import { parseCultureStart, parseLessonIds, parseLessonTab, parseTestDisplay } from "./queryParams";

describe("screen table", () => {
  it.each([
    ["/", "StartDecision", {}],
    ["/home", "HomeScreen", {}],
    ["/home/", "HomeScreen", {}],
    ["/lessons/1.0", "LessonScreen", { lessonId: "1.0" }],
    ["/lessons/1.0/test", "LessonTestScreen", { lessonId: "1.0" }],
    ["/conversation/topics", "ConversationTopicsScreen", {}],
    ["/conversation/12", "ConversationScreen", { topicId: "12" }],
    ["/conversation/12/analysis", "ConversationAnalysisScreen", { topicId: "12" }],
    ["/writing/analysis/word", "WordWritingAnalysisScreen", {}],
    ["/writing/alphabet/mid%20class", "AlphabetWritingScreen", { categoryId: "mid class" }],
    ["/stories/generate/lesson", "LessonStoryScreen", {}],
    ["/culture/series/s1", "CultureSeriesScreen", { seriesId: "s1" }],
    ["/culture/c%2F1", "CulturePlayerScreen", { contentId: "c/1" }],
  ])("%s is %s", (path, screen, params) => {
    const match = matchScreen(path);
    expect(match?.route.screen).toBe(screen);
    expect(match?.params).toEqual(params);
  });

  it.each(["/conversation/abc", "/conversation/abc/analysis", "/lessons", "/nowhere", "/home/extra", "/lessons/1.0/test/x"])(
    "%s matches no route",
    (path) => expect(matchScreen(path)).toBeNull(),
  );

  it("the router's own matching picks the same route as the table order", () => {
    const routes = SCREEN_TABLE.map((route) => ({ path: route.path, id: route.screen }));
    const paths = ["/", "/home", "/lessons/2.10/test", "/conversation/topics", "/conversation/7/analysis", "/writing/lessons",
      "/writing/lessons/1.0", "/reading/lessons/1.0/practice", "/speech", "/speech/x", "/stories/news/a", "/culture/series/b", "/culture/b", "/review"];
    for (const path of paths) expect(matchRoutes(routes, path)?.at(-1)?.route.id, path).toBe(matchScreen(path)?.route.screen);
  });

  it("builds addresses with percent-encoded parameters that match their own route", () => {
    expect(addresses.lesson("1.0", { tab: "worksheet" })).toBe("/lessons/1.0?tab=worksheet");
    expect(addresses.auth()).toBe("/auth?mode=signIn");
    expect(addresses.auth("create")).toBe("/auth?mode=create");
    expect(addresses.alphabetWriting("a/b c")).toBe("/writing/alphabet/a%2Fb%20c");
    expect(addresses.culturePlayer("x", { index: 2, startSecond: 12.9 })).toBe("/culture/x?index=2&t=12");
    expect(addresses.lessonStory(["1.0", "1.2"])).toBe("/stories/generate/lesson?lessonIds=1.0%2C1.2");
    expect(matchScreen(addresses.alphabetWriting("a/b c"))?.params).toEqual({ categoryId: "a/b c" });
    expect(matchScreen(addresses.conversationAnalysis(5))?.route.screen).toBe("ConversationAnalysisScreen");
  });
});

describe("query keys", () => {
  it("lessonIds are trimmed with empty items dropped", () => {
    expect(parseLessonIds("1.0, ,1.2")).toEqual(["1.0", "1.2"]);
    expect(parseLessonIds(new URLSearchParams("lessonIds=1.0,%20,1.2").get("lessonIds"))).toEqual(["1.0", "1.2"]);
    expect(parseLessonIds(null)).toEqual([]);
    expect(parseLessonIds(",,")).toEqual([]);
  });

  it.each([
    ["foo", "vocabulary"],
    [null, "vocabulary"],
    ["worksheet", "worksheet"],
    ["listeningSpeaking", "listeningSpeaking"],
  ])("tab %s opens %s", (value, tab) => expect(parseLessonTab(value)).toBe(tab));

  it.each([
    ["display=hanzi", "hanzi"],
    ["display=bogus&romanized=1", "romanization"],
    ["romanized=0", "thai"],
    ["", null],
  ])("test display from %s", (query, display) => expect(parseTestDisplay(new URLSearchParams(query))).toBe(display));

  it("culture start keeps only non-negative numbers", () => {
    expect(parseCultureStart(new URLSearchParams("index=3&t=12.5"))).toEqual({ index: 3, startSecond: 12.5 });
    expect(parseCultureStart(new URLSearchParams("index=-1&t=abc"))).toEqual({ index: null, startSecond: null });
  });
});
