// Accent colours other than orange are bought once with weekly points. The
// points feature provides the service; until it does, nobody has points to
// spend and every purchase answers "insufficient-points".
import type { ThemeColorId } from "@/app/theme/themeColors";

/** Unlock prices in weekly points; orange is free and always unlocked. */
export const THEME_UNLOCK_PRICES: Readonly<Partial<Record<ThemeColorId, number>>> = {
  red: 400,
  yellow: 500,
  blue: 700,
  teal: 900,
  violet: 1200,
};

export type ThemePurchaseResult =
  | { ok: true }
  | { ok: false; code: "insufficient-points"; required: number; available: number }
  | { ok: false; code: "already-unlocked" | "theme-not-found" | "user-not-found" | "invalid-parameters" | "failed"; message?: string };

export interface ThemeUnlockService {
  /** The learner's unlocked theme ids ("orange" alone when none). */
  getUnlockedThemes(uid: string): Promise<string[]>;
  purchaseTheme(uid: string, themeId: string): Promise<ThemePurchaseResult>;
}

const noPointsYet: ThemeUnlockService = {
  getUnlockedThemes: async () => ["orange"],
  purchaseTheme: async (_uid, themeId) => {
    const price = THEME_UNLOCK_PRICES[themeId as ThemeColorId];
    if (price === undefined) return { ok: false, code: "theme-not-found" };
    return { ok: false, code: "insufficient-points", required: price, available: 0 };
  },
};

let service: ThemeUnlockService = noPointsYet;

export function themeUnlockService(): ThemeUnlockService {
  return service;
}

/** The points feature installs its service here. */
export function setThemeUnlockService(next: ThemeUnlockService | null): void {
  service = next ?? noPointsYet;
}

export function isThemeLocked(themeId: string, unlocked: readonly string[]): boolean {
  return THEME_UNLOCK_PRICES[themeId as ThemeColorId] !== undefined && !unlocked.includes(themeId);
}
