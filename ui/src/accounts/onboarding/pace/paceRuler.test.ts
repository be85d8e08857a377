import { describe, expect, it } from "vitest";
import {
  dragPosition,
  easeOutCubic,
  formatPace,
  glideDuration,
  glidePosition,
  initialPaceCode,
  nearestIndex,
  paceAmount,
  rulerTicks,
  shortPaceLabel,
  tappedIndex,
  wheelStep,
  type PaceOption,
} from "./paceRuler";

// The pace table as plan.paceOptions returns it.
const OPTIONS: PaceOption[] = (
  [
    ["1w", 0.25, "high"], ["2w", 0.5, "medium"], ["3w", 0.75, "medium"], ["4w", 1, "high"], ["5w", 1.25, "medium"],
    ["6w", 1.5, "medium"], ["3", 3, "high"], ["4", 4, "medium"], ["5", 5, "medium"], ["6", 6, "high"],
    ["7", 7, "medium"], ["8", 8, "medium"], ["9", 9, "medium"], ["10", 10, "medium"], ["11", 11, "medium"],
    ["12", 12, "high"], ["1.5y", 18, "medium"], ["2y", 24, "high"], ["2.5y", 30, "medium"], ["3y", 36, "medium"],
    ["5y", 60, "high"], ["10y", 120, "high"],
  ] as const
).map(([code, months, tick]) => ({ code, months, tick }));
const N = OPTIONS.length;

describe("positions and codes", () => {
  it("drags one code per 64 pixels, later codes coming from the right, and stays on the ruler", () => {
    expect(dragPosition(5, 300, 300 - 64, N)).toBe(6);
    expect(dragPosition(5, 300, 300 + 128, N)).toBe(3);
    expect(dragPosition(5, 300, 300 - 32, N)).toBe(5.5);
    expect(dragPosition(1, 0, 1000, N)).toBe(0);
    expect(dragPosition(20, 0, -1000, N)).toBe(N - 1);
  });

  it.each([
    [4.49, 4],
    [4.5, 5],
    [-3, 0],
    [99, N - 1],
  ])("position %f is nearest code %i", (position, index) => {
    expect(nearestIndex(position, N)).toBe(index);
  });

  it("a tap picks the code under the pointer", () => {
    expect(tappedIndex(9, 2 * 64 + 10, N)).toBe(11);
    expect(tappedIndex(9, -40, N)).toBe(8);
    expect(tappedIndex(0, -500, N)).toBe(0);
  });

  it("moves at most one code per wheel event, along the larger axis", () => {
    expect(wheelStep(0, 100)).toBe(1);
    expect(wheelStep(0, -250)).toBe(-1);
    expect(wheelStep(0, 16)).toBe(0.25);
    expect(wheelStep(-32, 4)).toBe(-0.5);
    expect(wheelStep(0, 3, 1)).toBe(0.75); // three lines
  });

  it.each([
    ["saved pace wins", "12", "4", "12"],
    ["no timeframe falls back to the recommendation", "none", "4", "4"],
    ["unknown saved code falls back", "13", null, "6"],
    ["nothing known starts at 6", undefined, null, "6"],
  ])("initial code: %s", (_name, saved, recommended, expected) => {
    expect(initialPaceCode(OPTIONS, saved, recommended)).toBe(expected);
  });
});

describe("the glide", () => {
  it("decelerates from full speed to rest", () => {
    expect(easeOutCubic(0)).toBe(0);
    expect(easeOutCubic(1)).toBe(1);
    expect(easeOutCubic(0.5)).toBeCloseTo(0.875);
    // Covers more ground in the first half than in the second.
    expect(easeOutCubic(0.25) - easeOutCubic(0)).toBeGreaterThan(easeOutCubic(1) - easeOutCubic(0.75));
    expect(glidePosition(3, 4, 0, 300)).toBe(3);
    expect(glidePosition(3, 4, 300, 300)).toBe(4);
    expect(glidePosition(3, 4, 900, 300)).toBe(4);
  });

  it.each([
    ["a still pointer, no distance", 0, 0, 180],
    ["a still pointer, half a code", 32, 0, 436],
    ["a fast fling", 30, 3, 180],
    ["a slow release far away", 300, 0.1, 650],
    ["a release at moderate speed", 32, 0.3, 320],
  ])("lasts 180 to 650 ms: %s", (_name, distance, speed, expected) => {
    expect(glideDuration(distance, speed)).toBeCloseTo(expected);
  });
});

describe("ticks", () => {
  it("draws four ticks per code, the code ticks by the table and the recommended one tallest", () => {
    const ticks = rulerTicks(OPTIONS, "6");
    expect(ticks).toHaveLength(N * 4 - 3);
    const codeTicks = ticks.filter((tick) => tick.code);
    expect(codeTicks.map((tick) => tick.at)).toEqual(OPTIONS.map((_, index) => index));
    expect(codeTicks.find((tick) => tick.code === "6")?.kind).toBe("recommended");
    expect(codeTicks.find((tick) => tick.code === "12")?.kind).toBe("high");
    expect(codeTicks.find((tick) => tick.code === "7")?.kind).toBe("medium");
    expect(ticks.slice(1, 4)).toEqual([
      { at: 0.25, kind: "short" },
      { at: 0.5, kind: "short" },
      { at: 0.75, kind: "short" },
    ]);
    expect(rulerTicks(OPTIONS, null).some((tick) => tick.kind === "recommended")).toBe(false);
  });
});

describe("reading a code", () => {
  const months = (n: string) => `${n} months`;
  it.each([
    ["3w", "3 weeks"],
    ["1w", "1 week"],
    ["7", "7 months"],
    ["1.5y", "1 year, 6 months"],
    ["2.5y", "2 years, 6 months"],
    ["10y", "10 years"],
  ])("%s reads %s in English", (code, text) => {
    const option = OPTIONS.find((entry) => entry.code === code)!;
    expect(formatPace(option, "en-US", months)).toBe(text);
  });

  it("uses the locale's own units and numbers", () => {
    // Locales may separate number and unit with a no-break space.
    const plain = (text: string) => text.replace(/\s/g, " ");
    const option = OPTIONS.find((entry) => entry.code === "1.5y")!;
    expect(paceAmount(option)).toEqual({ unit: "years", years: 1, months: 6 });
    expect(plain(formatPace(option, "de-DE", months))).toBe("1 Jahr, 6 Monate");
    expect(plain(formatPace(OPTIONS[1]!, "fr-FR", months))).toBe("2 semaines");
    expect(formatPace({ code: "12", months: 12 }, "ar-EG", (n) => `${n} أشهر`)).toBe("١٢ أشهر");
  });

  it("reads tall ticks compactly", () => {
    const short = ["4w", "6", "2y", "1.5y"].map((code) =>
      shortPaceLabel(OPTIONS.find((entry) => entry.code === code)!, "en-US"),
    );
    expect(short).toEqual(["4w", "6m", "2y", "1y 6m"]);
  });
});
