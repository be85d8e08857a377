// The pace ruler's arithmetic: where each code sits, which code a position
// means, how the ticks are drawn, how long the glide to a code lasts and how
// a pace code reads.
//
// Positions are measured in codes: 0 is the first code, 1 the second, and a
// fractional position lies between two codes while the ruler moves.

import type { PaceOption } from "@/bridge/generated/commands";

/** One pace choice of the ruler, as the plan.paceOptions command returns it. */
export type { PaceOption };

/** Pixels between two neighbouring codes. */
export const PIXELS_PER_CODE = 64;
/** Ticks drawn per code: the code's own tick and three short ones after it. */
export const TICKS_PER_CODE = 4;
/** A pointer that moved less than this between press and release tapped the ruler. */
export const TAP_SLOP_PX = 5;
/** The ruler settles on a code this long after the last wheel event. */
export const WHEEL_SETTLE_MS = 140;
export const GLIDE_MIN_MS = 180;
export const GLIDE_MAX_MS = 650;
/** The code shown when neither a saved pace nor a recommendation applies. */
export const DEFAULT_PACE_CODE = "6";

export function clamp(value: number, low: number, high: number): number {
  return Math.min(high, Math.max(low, value));
}

/** Keeps a position on the ruler (0 to count − 1). */
export function clampPosition(position: number, count: number): number {
  return clamp(position, 0, Math.max(0, count - 1));
}

/** The index of the code nearest a position; halfway rounds to the later code. */
export function nearestIndex(position: number, count: number): number {
  return Math.round(clampPosition(position, count));
}

/** The index of a code, or -1 when the table lacks it. */
export function indexOfCode(options: readonly PaceOption[], code: string | null | undefined): number {
  return code == null ? -1 : options.findIndex((option) => option.code === code);
}

/**
 * The code the ruler starts on: the saved pace unless it is "none" or not a
 * code, else the recommendation, else "6" (else the first code).
 */
export function initialPaceCode(
  options: readonly PaceOption[],
  saved: string | null | undefined,
  recommended: string | null | undefined,
): string {
  for (const candidate of [saved, recommended, DEFAULT_PACE_CODE]) {
    if (candidate !== "none" && indexOfCode(options, candidate) >= 0) return candidate as string;
  }
  return options[0]?.code ?? DEFAULT_PACE_CODE;
}

/** The ruler position while a pointer drags: moving the pointer left brings later codes to the middle. */
export function dragPosition(startPosition: number, startX: number, x: number, count: number): number {
  return clampPosition(startPosition - (x - startX) / PIXELS_PER_CODE, count);
}

/** The code under a tapped point, `offsetX` pixels right of the ruler's middle. */
export function tappedIndex(position: number, offsetX: number, count: number): number {
  return nearestIndex(position + offsetX / PIXELS_PER_CODE, count);
}

/** A wheel event's movement in codes: its larger axis, at most one code either way. */
export function wheelStep(deltaX: number, deltaY: number, deltaMode = 0): number {
  // deltaMode 1 counts lines and 2 pages; a line is taken as 16 pixels.
  const scale = deltaMode === 1 ? 16 : deltaMode === 2 ? PIXELS_PER_CODE : 1;
  const delta = Math.abs(deltaX) > Math.abs(deltaY) ? deltaX : deltaY;
  return clamp((delta * scale) / PIXELS_PER_CODE, -1, 1);
}

/** The decelerating curve of the glide (cubic ease-out): starts at full speed, ends at rest. */
export function easeOutCubic(t: number): number {
  const u = 1 - clamp(t, 0, 1);
  return 1 - u * u * u;
}

/**
 * How long the glide lasts for `distancePx` still to travel and the pointer's
 * speed at release (pixels per millisecond, towards the target when positive).
 * A moving pointer hands its speed on (the ease-out curve starts at three times
 * the average speed); a still one glides over a time growing with the distance.
 * Always between 180 and 650 ms.
 */
export function glideDuration(distancePx: number, speedPxPerMs = 0): number {
  const distance = Math.abs(distancePx);
  const fromSpeed = speedPxPerMs > 0.05 ? (3 * distance) / speedPxPerMs : GLIDE_MIN_MS + 8 * distance;
  return clamp(fromSpeed, GLIDE_MIN_MS, GLIDE_MAX_MS);
}

/** The position `elapsedMs` into a glide from `from` to `to` lasting `durationMs`. */
export function glidePosition(from: number, to: number, elapsedMs: number, durationMs: number): number {
  if (durationMs <= 0) return to;
  return from + (to - from) * easeOutCubic(elapsedMs / durationMs);
}

export type TickKind = "recommended" | "high" | "medium" | "short";

export interface RulerTick {
  /** Position in codes. */
  at: number;
  kind: TickKind;
  /** The code of a code tick; absent for the short ticks between codes. */
  code?: string;
}

/** Four ticks per code: the code's own (tallest for the recommendation), then three short ones up to the next code. */
export function rulerTicks(options: readonly PaceOption[], recommended: string | null): RulerTick[] {
  const ticks: RulerTick[] = [];
  options.forEach((option, index) => {
    ticks.push({ at: index, kind: option.code === recommended ? "recommended" : option.tick, code: option.code });
    if (index === options.length - 1) return;
    for (let step = 1; step < TICKS_PER_CODE; step += 1) ticks.push({ at: index + step / TICKS_PER_CODE, kind: "short" });
  });
  return ticks;
}

export type PaceAmount =
  | { unit: "weeks"; weeks: number }
  | { unit: "years"; years: number; months: number }
  | { unit: "months"; months: number };

/** What a code stands for: codes ending in "w" count weeks, in "y" years and the months left over, others months. */
export function paceAmount(option: Pick<PaceOption, "code" | "months">): PaceAmount {
  if (option.code.endsWith("w")) return { unit: "weeks", weeks: Number.parseFloat(option.code) };
  if (option.code.endsWith("y")) {
    const years = Math.floor(option.months / 12 + 1e-9);
    return { unit: "years", years, months: Math.round(option.months - years * 12) };
  }
  return { unit: "months", months: option.months };
}

/**
 * The code as the learner reads it, in the interface locale. Weeks and years
 * use the locale's unit names; plain months use `monthsText` (the string
 * table's text with a {months} placeholder, given the formatted number).
 */
export function formatPace(
  option: Pick<PaceOption, "code" | "months">,
  locale: string,
  monthsText: (formattedMonths: string) => string,
): string {
  const unit = (name: "week" | "year" | "month", count: number) =>
    new Intl.NumberFormat(locale, { style: "unit", unit: name, unitDisplay: "long" }).format(count);
  const amount = paceAmount(option);
  switch (amount.unit) {
    case "weeks":
      return unit("week", amount.weeks);
    case "months":
      return monthsText(new Intl.NumberFormat(locale).format(amount.months));
    case "years": {
      if (amount.months === 0) return unit("year", amount.years);
      const parts = [unit("year", amount.years), unit("month", amount.months)];
      return new Intl.ListFormat(locale, { style: "long", type: "unit" }).format(parts);
    }
  }
}

/** The compact reading under a tall tick ("4w", "6m", "2y" in English), in the interface locale. */
export function shortPaceLabel(option: Pick<PaceOption, "code" | "months">, locale: string): string {
  const unit = (name: "week" | "year" | "month", count: number) =>
    new Intl.NumberFormat(locale, { style: "unit", unit: name, unitDisplay: "narrow" }).format(count);
  const amount = paceAmount(option);
  if (amount.unit === "weeks") return unit("week", amount.weeks);
  if (amount.unit === "months") return unit("month", amount.months);
  if (amount.months === 0) return unit("year", amount.years);
  return new Intl.ListFormat(locale, { style: "narrow", type: "unit" }).format([
    unit("year", amount.years),
    unit("month", amount.months),
  ]);
}
