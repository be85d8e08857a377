// The plan-building animation's clock: the percentage shown at each moment,
// eased between key points, and when each check line turns done.

/** (milliseconds since the step appeared, percent) */
export const BUILDING_KEY_POINTS: readonly (readonly [number, number])[] = [
  [0, 0],
  [500, 5],
  [1600, 24],
  [2250, 27],
  [3550, 52],
  [4200, 56],
  [5500, 82],
  [6150, 86],
  [7400, 100],
];

/** The percentage at which each check line turns done. */
export const BUILDING_CHECKS: readonly number[] = [24, 52, 82, 100];

/** The step moves on by itself this long after it appeared. */
export const BUILDING_DONE_MS = 8700;

/** Quadratic ease-in-out: 2t² below one half, else 1 − (−2t + 2)² / 2. */
export function easeInOutQuad(t: number): number {
  const x = Math.min(1, Math.max(0, t));
  return x < 0.5 ? 2 * x * x : 1 - (-2 * x + 2) ** 2 / 2;
}

/** The percentage (0 to 100, fractional) `elapsedMs` after the step appeared. */
export function buildingPercent(elapsedMs: number, keyPoints = BUILDING_KEY_POINTS): number {
  const first = keyPoints[0]!;
  const last = keyPoints[keyPoints.length - 1]!;
  if (elapsedMs <= first[0]) return first[1];
  if (elapsedMs >= last[0]) return last[1];
  for (let i = 1; i < keyPoints.length; i += 1) {
    const [endMs, endPercent] = keyPoints[i]!;
    if (elapsedMs > endMs) continue;
    const [startMs, startPercent] = keyPoints[i - 1]!;
    const t = (elapsedMs - startMs) / (endMs - startMs);
    return startPercent + (endPercent - startPercent) * easeInOutQuad(t);
  }
  return last[1];
}

/** How many check lines are done at a percentage. */
export function checksDone(percent: number): number {
  return BUILDING_CHECKS.filter((threshold) => percent >= threshold).length;
}
