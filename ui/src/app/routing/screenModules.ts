// Screens are found by name: src/<feature>/screens/<Name>.tsx or
// src/<feature>/<part>/screens/<Name>.tsx, exporting <Name> (a component
// without required props); one module per name. Each is its own module,
// loaded on first use; a screen whose module does not exist yet shows the
// "coming soon" page inside the frame.
import { createElement, lazy, type ComponentType, type LazyExoticComponent } from "react";
import { ComingSoonScreen } from "@/app/screens/ComingSoonScreen";

type ScreenModule = Record<string, unknown>;
type Loader = () => Promise<ScreenModule>;

const modules: Record<string, Loader> = import.meta.glob<ScreenModule>([
  "/src/*/screens/*.tsx",
  "/src/*/*/screens/*.tsx",
  "!/src/**/*.test.tsx",
  "!/src/app/screens/*.tsx", // the frame's own screens are part of the frame
]);

/** The screen modules' paths, as "/src/accounts/auth/screens/AuthScreen.tsx". */
export function screenModulePaths(): string[] {
  return Object.keys(modules);
}

function loaderFor(name: string): Loader | null {
  const suffix = `/screens/${name}.tsx`;
  const path = Object.keys(modules).find((candidate) => candidate.endsWith(suffix));
  return path ? modules[path] : null;
}

export function hasScreenModule(name: string): boolean {
  return loaderFor(name) !== null;
}

/** Loads a screen's module and takes its export; fails with the frame's fixed texts. */
export async function loadScreen(name: string, loader: Loader | null = loaderFor(name)): Promise<{ default: ComponentType }> {
  if (!loader) return { default: () => createElement(ComingSoonScreen, { screen: name }) };
  let module: ScreenModule;
  try {
    module = await loader();
  } catch (cause) {
    throw new Error(`Failed to load route module (${name}). Reload the page to try again.`, { cause });
  }
  const screen = module[name];
  if (typeof screen !== "function" && (typeof screen !== "object" || screen === null)) {
    throw new Error(`Route module is missing the ${name} export.`);
  }
  return { default: screen as ComponentType };
}

const lazyScreens = new Map<string, LazyExoticComponent<ComponentType>>();

export function lazyScreen(name: string): LazyExoticComponent<ComponentType> {
  let screen = lazyScreens.get(name);
  if (!screen) {
    screen = lazy(() => loadScreen(name));
    lazyScreens.set(name, screen);
  }
  return screen;
}

/** Starts loading a screen's module ahead of its first use (the onboarding entry does this at start). */
export function preloadScreen(name: string): void {
  const loader = loaderFor(name);
  if (loader) loader().catch(() => {}); // a failure is reported when the screen is shown
}

/** An entry straight into onboarding: its path, or "/" with no one believed signed in. */
export function isOnboardingEntry(pathname: string, authHint: boolean): boolean {
  return pathname.startsWith("/onboarding") || (pathname === "/" && !authHint);
}
