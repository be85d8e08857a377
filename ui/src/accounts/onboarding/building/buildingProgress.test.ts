import { describe, expect, it } from "vitest";
import { BUILDING_KEY_POINTS, buildingPercent, checksDone, easeInOutQuad } from "./buildingProgress";

describe("building percentage", () => {
  it("passes through every key point", () => {
    for (const [ms, percent] of BUILDING_KEY_POINTS) expect(buildingPercent(ms)).toBeCloseTo(percent, 10);
  });

  it.each([
    // Between 1600 ms (24 %) and 2250 ms (27 %): a quarter of the way is eased to 2 × 0.25² = 0.125.
    [1762.5, 24 + 3 * 0.125],
    // Halfway between 2250 ms (27 %) and 3550 ms (52 %).
    [2900, 39.5],
    // Three quarters of the way from 3550 ms (52 %) to 4200 ms (56 %): 1 − 0.5² / 2 = 0.875.
    [4037.5, 52 + 4 * 0.875],
    [-100, 0],
    [8000, 100],
  ])("at %f ms shows %f %%", (ms, percent) => {
    expect(buildingPercent(ms)).toBeCloseTo(percent, 10);
  });

  it("eases in, then out, and never goes back", () => {
    expect(easeInOutQuad(0)).toBe(0);
    expect(easeInOutQuad(0.5)).toBe(0.5);
    expect(easeInOutQuad(1)).toBe(1);
    let previous = -1;
    for (let ms = 0; ms <= 7400; ms += 25) {
      const percent = buildingPercent(ms);
      expect(percent).toBeGreaterThanOrEqual(previous);
      previous = percent;
    }
  });

  it.each([
    [23.99, 0],
    [24, 1],
    [51.9, 1],
    [52, 2],
    [82, 3],
    [99.99, 3],
    [100, 4],
  ])("at %f %% the done check lines are %i", (percent, done) => {
    expect(checksDone(percent)).toBe(done);
  });
});
