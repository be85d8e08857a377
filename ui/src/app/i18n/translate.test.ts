import { describe, expect, it } from "vitest";
import { buildLanguageTables, StringTableCache, type StringTableFile } from "./stringTables";
import { fillPlaceholders, translate, translatePlural } from "./translate";

const cache = new StringTableCache();

describe("translate", () => {
  it.each([
    ["fills known names", "{count} of {total}", { count: 3, total: 10 }, "3 of 10"],
    ["leaves names without a value", "{months} months", undefined, "{months} months"],
    ["leaves undefined values", "Hi {name}", { name: undefined }, "Hi {name}"],
    ["fills every occurrence", "{a}-{a}", { a: "x" }, "x-x"],
    ["converts to text", "{n} {ok}", { n: 0, ok: false }, "0 false"],
    ["names may hold spaces and dots", "{user.first name}!", { "user.first name": "Ana" }, "Ana!"],
    ["braces do not nest", "{{count}}", { count: 2 }, "{2}"],
    ["does not read inherited names", "{toString}", {}, "{toString}"],
  ])("%s", (_label, text, params, expected) => {
    expect(fillPlaceholders(text, params)).toBe(expected);
  });

  it("returns placeholders unchanged without parameters, and nothing for a missing key", () => {
    expect(translate(cache.english.strings, "onboardingV2PaceMonths")).toBe("{months} months");
    expect(translate(cache.english.strings, "noSuchKey")).toBeUndefined();
    expect(translate(cache.english.strings, "documentTitle")).toBe("Lomaru: Real-time Conversation Practice");
  });
});

describe("translatePlural", () => {
  it("uses Russian CLDR categories with the shipped Russian forms", async () => {
    const russian = await cache.load("ru-RU");
    const points = (n: number) => translatePlural("ru-RU", russian.plurals, "points", n);
    expect([points(3), points(5), points(21), points(1.5)]).toEqual(["3 балла", "5 баллов", "21 балл", "1.5 балла"]);
  });

  it("English uses its explicit forms", () => {
    const { plurals } = cache.english;
    expect(translatePlural("en", plurals, "daysLeft", 1)).toBe("1 day left");
    expect(translatePlural("en", plurals, "streakCelebrationBonus", 2)).toBe("We’ve awarded you 2 bonus points");
  });

  it("derives forms a language has no explicit table for, and overlays the explicit ones", () => {
    const german: StringTableFile = {
      core: {
        daysLeft: "noch {daysLeft} {daysText}",
        day: "Tag",
        days: "Tage",
        point: "Punkt",
        points: "Punkte",
        todaysPlanTaskCount: "{count} Aufgabe",
        todaysPlanTaskCountPlural: "{count} Aufgaben",
        sessions: "Sitzungen",
        streakCelebrationBonusOne: "{count} Bonuspunkt",
        streakCelebrationBonusOther: "{count} Bonuspunkte",
      },
      onboarding: {},
      plurals: { sessions: { one: "{count} Sitzung" } },
    };
    const { plurals } = buildLanguageTables("de-DE", german);
    const tp = (key: string, n: number) => translatePlural("de-DE", plurals, key, n);
    expect([tp("daysLeft", 1), tp("daysLeft", 4)]).toEqual(["noch 1 Tag", "noch 4 Tage"]);
    expect([tp("points", 1), tp("points", 2)]).toEqual(["1 Punkt", "2 Punkte"]);
    expect([tp("todaysPlanTaskCount", 1), tp("todaysPlanTaskCount", 3)]).toEqual(["1 Aufgabe", "3 Aufgaben"]);
    expect([tp("sessions", 1), tp("sessions", 2)]).toEqual(["1 Sitzung", "2 Sitzungen"]);
    expect(tp("streakCelebrationBonus", 5)).toBe("5 Bonuspunkte");
    // Keys the language lacks come from English through the merged table.
    expect(tp("wordsLabel", 2)).toBe("2 words");
  });

  it("German daysLeft with the shipped tables comes from the derivation", async () => {
    const german = await cache.load("de-DE");
    const { daysLeft, day } = german.strings;
    const expected = daysLeft!.replace("{daysLeft}", "1").replace("{daysText}", day!);
    expect(translatePlural("de-DE", german.plurals, "daysLeft", 1)).toBe(expected);
    expect(translatePlural("de-DE", german.plurals, "questions", 1)).toBe("1 Frage");
  });

  it.each([
    ["the count's category", { one: "{count} thing", other: "{count} things" }, 2, "2 things"],
    ["other when the category is missing", { other: "{count} items" }, 1, "1 items"],
    ["one when other is missing too", { one: "{count} item" }, 5, "5 item"],
    ["the first form present", { few: "{count} few" }, 7, "7 few"],
  ])("falls back to %s", (_label, forms, count, expected) => {
    expect(translatePlural("en", { thing: forms }, "thing", count)).toBe(expected);
  });

  it("shows the bare count for a key without forms and fills other names from params", () => {
    expect(translatePlural("en", {}, "unknown", 4)).toBe("4");
    expect(translatePlural("en", { k: { other: "{count} by {name}, {count}" } }, "k", 3, { name: "Ana", count: 9 })).toBe(
      "3 by Ana, 3",
    );
  });
});
