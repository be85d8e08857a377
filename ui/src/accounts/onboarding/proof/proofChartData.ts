// The proof chart's data: for each speaking level, the traditional and the
// ambitious series over the same points, the vertical range, which points
// carry a month label and which point is highlighted; and the geometry that
// turns a table into smooth lines that never overshoot their points.

export const SPEAKING_LEVELS = ["none", "beginner", "intermediate", "expert"] as const;
export type SpeakingLevel = (typeof SPEAKING_LEVELS)[number];

export interface ProofPoint {
  /** String key of the month label under the point; unlabelled points lie between. */
  labelKey?: string;
  traditional: number;
  /** null where the ambitious line has stopped. */
  ambitious: number | null;
}

export interface ProofChartTable {
  points: readonly ProofPoint[];
  /** The vertical range runs from 0 to this. */
  max: number;
  /** Index of the highlighted ambitious point: the series' highest, the first on a tie. */
  highlight: number;
}

const M1 = "onboardingProofMonth1";
const M3 = "onboardingProofMonth3";
const M6 = "onboardingProofMonth6";
const M4_5 = "onboardingV2ProofGraphMonth4_5";

function points(rows: readonly (readonly [string | undefined, number, number | null])[]): ProofPoint[] {
  return rows.map(([labelKey, traditional, ambitious]) =>
    labelKey ? { labelKey, traditional, ambitious } : { traditional, ambitious },
  );
}

export const PROOF_CHART_TABLES: Readonly<Record<SpeakingLevel, ProofChartTable>> = {
  none: {
    points: points([
      [M1, 2, 2],
      [undefined, 30, 75],
      [undefined, 60, 150],
      [undefined, 65, 110],
      [undefined, 70, 70],
      [M3, 75, 280],
      [undefined, 90, 140],
      [undefined, 110, 142],
      [M6, 130, 145],
    ]),
    max: 290,
    highlight: 5,
  },
  beginner: {
    points: points([
      [M1, 3, 3],
      [undefined, 5, 45],
      [M3, 8, 70],
      [undefined, 11, 80],
      [M6, 14, 90],
    ]),
    max: 100,
    highlight: 4,
  },
  intermediate: {
    points: points([
      [M1, 5, 5],
      [undefined, 12, 10],
      [M3, 26, 30],
      [M4_5, 40, 90],
      [M6, 55, null],
    ]),
    max: 100,
    highlight: 3,
  },
  expert: {
    points: points([
      [M1, 50, 60],
      [undefined, 30, 85],
      [M3, 18, 95],
      [undefined, 15, 95],
      [M6, 15, 95],
    ]),
    max: 100,
    highlight: 2,
  },
};

/** The level whose table applies; no answer (or an unknown one) counts as none. */
export function proofChartLevel(speakingLevel: string | null | undefined): SpeakingLevel {
  return (SPEAKING_LEVELS as readonly string[]).includes(speakingLevel ?? "") ? (speakingLevel as SpeakingLevel) : "none";
}

/** String keys of the chart's texts; title and caption list the level's own key first, then the general one. */
export function proofChartKeys(level: SpeakingLevel) {
  return {
    title: [`onboardingV2ProofGraphTitle_${level}`, "onboardingV2ProofGraphTitle"],
    caption: [`onboardingV2ProofGraphCaption_${level}`, "onboardingV2ProofGraphCaption"],
    subtitle: `onboardingV2ProofGraphSubtitle_${level}`,
    highlight: `onboardingV2ProofGraphLabel_${level}`,
    traditionalEnd: "onboardingV2ProofTraditional",
    ambitious: "onboardingV2ProofAmbitious",
  } as const;
}

/** The first key the table has a non-empty text for, else the last one. */
export function firstPresentKey(strings: Readonly<Record<string, string | undefined>>, keys: readonly string[]): string {
  return keys.find((key) => Object.prototype.hasOwnProperty.call(strings, key) && strings[key]) ?? keys[keys.length - 1]!;
}

export interface Point {
  x: number;
  y: number;
}

/** Runs of consecutive indices with a value: a line is drawn through each run and stops at a missing value. */
export function valueRuns(values: readonly (number | null)[]): number[][] {
  const runs: number[][] = [];
  let run: number[] = [];
  values.forEach((value, index) => {
    if (value === null) {
      if (run.length) runs.push(run);
      run = [];
    } else run.push(index);
  });
  if (run.length) runs.push(run);
  return runs;
}

const round = (value: number) => Math.round(value * 100) / 100;

/**
 * A smooth SVG path through points ordered by x (monotone cubic
 * interpolation): between two points the curve never rises above or falls
 * below them, so peaks stay where the data put them.
 */
export function monotonePath(pts: readonly Point[]): string {
  if (pts.length === 0) return "";
  const first = pts[0]!;
  if (pts.length === 1) return `M${round(first.x)},${round(first.y)}`;
  const n = pts.length;
  const widths: number[] = [];
  const slopes: number[] = [];
  for (let i = 0; i < n - 1; i += 1) {
    const h = pts[i + 1]!.x - pts[i]!.x;
    widths.push(h);
    slopes.push(h === 0 ? 0 : (pts[i + 1]!.y - pts[i]!.y) / h);
  }
  const tangents = pts.map((_, i) => {
    if (i === 0) return slopes[0]!;
    if (i === n - 1) return slopes[n - 2]!;
    const before = slopes[i - 1]!;
    const after = slopes[i]!;
    if (before * after <= 0) return 0;
    const hb = widths[i - 1]!;
    const ha = widths[i]!;
    return (3 * (hb + ha)) / ((2 * ha + hb) / before + (ha + 2 * hb) / after);
  });
  let path = `M${round(first.x)},${round(first.y)}`;
  for (let i = 0; i < n - 1; i += 1) {
    const a = pts[i]!;
    const b = pts[i + 1]!;
    const third = widths[i]! / 3;
    path +=
      `C${round(a.x + third)},${round(a.y + tangents[i]! * third)} ` +
      `${round(b.x - third)},${round(b.y - tangents[i + 1]! * third)} ${round(b.x)},${round(b.y)}`;
  }
  return path;
}

export interface ChartBox {
  width: number;
  height: number;
  left: number;
  right: number;
  top: number;
  bottom: number;
}

export interface SeriesGeometry {
  /** One path per run of values. */
  paths: string[];
  /** Each point's place, null where the series has no value. */
  points: (Point | null)[];
}

/** Places a table's two series in a box (points spread evenly, 0 at the bottom edge of the plot). */
export function chartGeometry(table: ProofChartTable, box: ChartBox): Record<"traditional" | "ambitious", SeriesGeometry> {
  const count = table.points.length;
  const plotWidth = box.width - box.left - box.right;
  const plotHeight = box.height - box.top - box.bottom;
  const place = (index: number, value: number | null): Point | null =>
    value === null
      ? null
      : {
          x: box.left + (count <= 1 ? plotWidth / 2 : (plotWidth * index) / (count - 1)),
          y: box.top + plotHeight * (1 - Math.min(Math.max(value / table.max, 0), 1)),
        };
  const series = (values: (number | null)[]): SeriesGeometry => {
    const placed = values.map((value, index) => place(index, value));
    return {
      points: placed,
      paths: valueRuns(values).map((run) => monotonePath(run.map((index) => placed[index]!))),
    };
  };
  return {
    traditional: series(table.points.map((point) => point.traditional)),
    ambitious: series(table.points.map((point) => point.ambitious)),
  };
}
