import { describe, expect, it } from "vitest";
import {
  chartGeometry,
  firstPresentKey,
  monotonePath,
  PROOF_CHART_TABLES,
  proofChartKeys,
  proofChartLevel,
  valueRuns,
  type ChartBox,
} from "./proofChartData";

const rows = (level: keyof typeof PROOF_CHART_TABLES) =>
  PROOF_CHART_TABLES[level].points.map((point) => [point.labelKey ?? "", point.traditional, point.ambitious]);

describe("the four tables", () => {
  it.each([
    [
      "none",
      290,
      [
        ["onboardingProofMonth1", 2, 2], ["", 30, 75], ["", 60, 150], ["", 65, 110], ["", 70, 70],
        ["onboardingProofMonth3", 75, 280], ["", 90, 140], ["", 110, 142], ["onboardingProofMonth6", 130, 145],
      ],
    ],
    [
      "beginner",
      100,
      [["onboardingProofMonth1", 3, 3], ["", 5, 45], ["onboardingProofMonth3", 8, 70], ["", 11, 80], ["onboardingProofMonth6", 14, 90]],
    ],
    [
      "intermediate",
      100,
      [
        ["onboardingProofMonth1", 5, 5], ["", 12, 10], ["onboardingProofMonth3", 26, 30],
        ["onboardingV2ProofGraphMonth4_5", 40, 90], ["onboardingProofMonth6", 55, null],
      ],
    ],
    [
      "expert",
      100,
      [["onboardingProofMonth1", 50, 60], ["", 30, 85], ["onboardingProofMonth3", 18, 95], ["", 15, 95], ["onboardingProofMonth6", 15, 95]],
    ],
  ] as const)("%s: points and range", (level, max, expected) => {
    expect(PROOF_CHART_TABLES[level].max).toBe(max);
    expect(rows(level)).toEqual(expected);
  });

  it("highlights the ambitious series' highest point, the first on a tie", () => {
    for (const table of Object.values(PROOF_CHART_TABLES)) {
      const values = table.points.map((point) => point.ambitious ?? -Infinity);
      expect(table.highlight).toBe(values.indexOf(Math.max(...values)));
    }
  });

  it.each([
    [null, "none"],
    ["beginner", "beginner"],
    ["expert", "expert"],
    ["fluent", "none"],
  ])("speaking answer %s uses the %s table", (answer, level) => {
    expect(proofChartLevel(answer)).toBe(level);
  });
});

describe("texts", () => {
  it("uses the level's title and caption, else the general ones", () => {
    const keys = proofChartKeys("beginner");
    const strings = { onboardingV2ProofGraphTitle_beginner: "Confidence", onboardingV2ProofGraphTitle: "Progress", onboardingV2ProofGraphCaption: "General" };
    expect(firstPresentKey(strings, keys.title)).toBe("onboardingV2ProofGraphTitle_beginner");
    expect(firstPresentKey(strings, keys.caption)).toBe("onboardingV2ProofGraphCaption");
    expect(keys.highlight).toBe("onboardingV2ProofGraphLabel_beginner");
  });
});

describe("geometry", () => {
  const box: ChartBox = { width: 340, height: 200, left: 20, right: 20, top: 40, bottom: 10 };

  it("stops the ambitious line at a missing value and keeps the traditional one whole", () => {
    expect(valueRuns([1, 2, null, 4, 5, null])).toEqual([[0, 1], [3, 4]]);
    const geometry = chartGeometry(PROOF_CHART_TABLES.intermediate, box);
    expect(geometry.ambitious.paths).toHaveLength(1);
    expect(geometry.ambitious.points[4]).toBeNull();
    // The line ends on the month 4–5 point, three quarters across the plot.
    expect(geometry.ambitious.paths[0]!.endsWith(" 245,55")).toBe(true);
    expect(geometry.traditional.paths).toHaveLength(1);
    expect(geometry.traditional.points[4]).toEqual({ x: 320, y: 40 + 150 * 0.45 });
  });

  it("places 0 on the bottom of the plot and the range's top on its top", () => {
    const geometry = chartGeometry(PROOF_CHART_TABLES.none, box);
    expect(geometry.ambitious.points[0]).toEqual({ x: 20, y: 190 - (2 / 290) * 150 });
    expect(geometry.ambitious.points[5]!.y).toBeCloseTo(190 - (280 / 290) * 150);
  });

  it("draws curves that stay between each pair of neighbouring points", () => {
    for (const table of Object.values(PROOF_CHART_TABLES)) {
      const geometry = chartGeometry(table, box);
      for (const series of [geometry.traditional, geometry.ambitious]) {
        const placed = series.points.filter((point) => point !== null);
        const numbers = series.paths.join(" ").match(/-?\d+(\.\d+)?/g)!.map(Number);
        // M x,y then per segment: two control points and the end point.
        const ys = numbers.filter((_, index) => index % 2 === 1);
        for (let segment = 0; segment < placed.length - 1; segment += 1) {
          const low = Math.min(placed[segment]!.y, placed[segment + 1]!.y) - 0.01;
          const high = Math.max(placed[segment]!.y, placed[segment + 1]!.y) + 0.01;
          for (const y of ys.slice(1 + segment * 3, 1 + segment * 3 + 3)) {
            expect(y).toBeGreaterThanOrEqual(low);
            expect(y).toBeLessThanOrEqual(high);
          }
        }
      }
    }
  });

  it("makes a lone point a bare move and nothing of no points", () => {
    expect(monotonePath([{ x: 3, y: 4 }])).toBe("M3,4");
    expect(monotonePath([])).toBe("");
  });
});
