// The accent colours and the two surface colours of the theme.
export type ThemeColorId = "orange" | "red" | "yellow" | "blue" | "violet" | "teal";

export interface ThemeColor {
  id: ThemeColorId;
  /** Key of its name in the string table. */
  nameKey: string;
  value: string;
  /** Text colour that reads well on the accent. */
  onValue: string;
}

const INK = "oklch(0.2 0 0)";
const WHITE = "oklch(0.99 0.005 90)";

export const THEME_COLORS: readonly ThemeColor[] = [
  { id: "orange", nameKey: "themeColorVibrantOrange", value: "oklch(0.70 0.2 45.1)", onValue: INK },
  { id: "red", nameKey: "themeColorSunsetRed", value: "oklch(0.62 0.25 29)", onValue: WHITE },
  { id: "yellow", nameKey: "themeColorGoldenYellow", value: "oklch(0.819 0.17 82.3)", onValue: INK },
  { id: "blue", nameKey: "themeColorElectricBlue", value: "oklch(0.6 0.15 250)", onValue: WHITE },
  { id: "violet", nameKey: "themeColorRoyalViolet", value: "oklch(0.5 0.2 300)", onValue: WHITE },
  { id: "teal", nameKey: "themeColorTealPulse", value: "oklch(0.709 0.116 195.8)", onValue: INK },
];

export const DEFAULT_THEME_COLOR: ThemeColor = THEME_COLORS[0];

export function themeColorById(id: string | null | undefined): ThemeColor | undefined {
  return THEME_COLORS.find((color) => color.id === id);
}

/** Background and text of each mode; light mode swaps the two. */
export const SURFACES = {
  dark: { background: "oklch(0.2 0 0)", text: "oklch(0.97 0.01 90)", backgroundRgb: "#161616" },
  light: { background: "oklch(0.97 0.01 90)", text: "oklch(0.2 0 0)", backgroundRgb: "#f8f5ee" },
} as const;
