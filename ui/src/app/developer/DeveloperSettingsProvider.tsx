// The developer settings service. Every toggle does nothing and every value
// reads false (the cloud read counter's hidden flag reads true) unless the
// signed-in account is a developer account.
import { createContext, useCallback, useContext, useEffect, useMemo, useState, type ReactNode } from "react";
import { invoke } from "@/bridge/invoke";
import { useRequest } from "@/bridge/useCommand";
import { useAccount } from "@/app/account/AccountProvider";
import { localSettings, type LocalSettings } from "@/app/settings/localSettings";
import { SettingsKeys } from "@/app/settings/keys";
import { useSettingText } from "@/app/settings/useSettings";

export interface DeveloperSettings {
  isDevUser: boolean;
  debugEnabled: boolean;
  debugOpen: boolean;
  isFirestoreCounterHidden: boolean;
  cultureInteractionDebugEnabled: boolean;
  forceOfflineWriting: boolean;
  forceMobileLayout: boolean;
  showAdminReports: boolean;
  toggleDebug(): void;
  setDebugOpen(open: boolean): void;
  toggleFirestoreCounter(): void;
  toggleCultureInteractionDebug(): void;
  toggleForceOfflineWriting(): void;
  toggleForceMobileLayout(): void;
  toggleAdminReports(): void;
  setShowAdminReports(open: boolean): void;
}

const DeveloperSettingsContext = createContext<DeveloperSettings | null>(null);

/** Asks the core whether an e-mail address belongs to a developer account. */
export type DeveloperCheck = (email: string) => Promise<boolean>;
const coreDeveloperCheck: DeveloperCheck = (email) => invoke("settings.isDeveloperAccount", { email });

function addressAsksForDebug(): boolean {
  try {
    return new URLSearchParams(window.location.search).has("debug");
  } catch {
    return false;
  }
}

export function DeveloperSettingsProvider({
  children,
  settings = localSettings,
  checkDeveloper = coreDeveloperCheck,
}: {
  children: ReactNode;
  settings?: LocalSettings;
  checkDeveloper?: DeveloperCheck;
}) {
  const { user } = useAccount();
  const email = user?.email ?? "";
  const [isDevUser, setIsDevUser] = useState(false);
  const [debugFromAddress] = useState(addressAsksForDebug);
  const [debugOpen, setDebugOpenState] = useState(false);
  const [showAdminReports, setShowAdminReportsState] = useState(false);

  // Until the check for a new address answers, the previous answer stands; signed out is no developer.
  useRequest(() => (email ? checkDeveloper(email) : Promise.resolve(false)), [email, checkDeveloper], {
    onSuccess: setIsDevUser,
    onError: () => setIsDevUser(false),
  });

  // When the account stops being a developer account its overlays close.
  useEffect(() => {
    if (!isDevUser) {
      setDebugOpenState(false);
      setShowAdminReportsState(false);
    }
  }, [isDevUser]);

  const debugSetting = useSettingText(SettingsKeys.debug, settings);
  const counterSetting = useSettingText(SettingsKeys.hideFirestoreCounter, settings);
  const cultureSetting = useSettingText(SettingsKeys.cultureInteractionDebug, settings);
  const offlineWritingSetting = useSettingText(SettingsKeys.forceOfflineWriting, settings);
  const mobileLayoutSetting = useSettingText(SettingsKeys.forceMobileLayout, settings);

  const debugEnabled = isDevUser && (debugSetting === "true" || debugFromAddress);
  const isFirestoreCounterHidden = !isDevUser || counterSetting !== "false";
  const cultureInteractionDebugEnabled = isDevUser && cultureSetting === "true";
  const forceOfflineWriting = isDevUser && offlineWritingSetting === "true";
  const forceMobileLayout = isDevUser && mobileLayoutSetting === "true";

  const toggleDebug = useCallback(() => {
    if (!isDevUser) return;
    if (debugEnabled) {
      void settings.remove(SettingsKeys.debug);
      setDebugOpenState(false);
    } else {
      void settings.writeText(SettingsKeys.debug, "true");
    }
  }, [isDevUser, debugEnabled, settings]);

  const value = useMemo<DeveloperSettings>(
    () => ({
      isDevUser,
      debugEnabled,
      debugOpen: isDevUser && debugOpen,
      isFirestoreCounterHidden,
      cultureInteractionDebugEnabled,
      forceOfflineWriting,
      forceMobileLayout,
      showAdminReports: isDevUser && showAdminReports,
      toggleDebug,
      setDebugOpen: (open) => isDevUser && setDebugOpenState(open),
      toggleFirestoreCounter: () =>
        isDevUser && void settings.writeText(SettingsKeys.hideFirestoreCounter, isFirestoreCounterHidden ? "false" : "true"),
      toggleCultureInteractionDebug: () => {
        if (!isDevUser) return;
        if (cultureInteractionDebugEnabled) void settings.remove(SettingsKeys.cultureInteractionDebug);
        else void settings.writeText(SettingsKeys.cultureInteractionDebug, "true");
      },
      toggleForceOfflineWriting: () =>
        isDevUser && void settings.writeText(SettingsKeys.forceOfflineWriting, forceOfflineWriting ? "false" : "true"),
      toggleForceMobileLayout: () =>
        isDevUser && void settings.writeText(SettingsKeys.forceMobileLayout, forceMobileLayout ? "false" : "true"),
      toggleAdminReports: () => isDevUser && setShowAdminReportsState((open) => !open),
      setShowAdminReports: (open) => isDevUser && setShowAdminReportsState(open),
    }),
    [isDevUser, debugEnabled, debugOpen, isFirestoreCounterHidden, cultureInteractionDebugEnabled, forceOfflineWriting,
      forceMobileLayout, showAdminReports, toggleDebug, settings],
  );

  return <DeveloperSettingsContext.Provider value={value}>{children}</DeveloperSettingsContext.Provider>;
}

export function useDeveloperSettings(): DeveloperSettings {
  const value = useContext(DeveloperSettingsContext);
  if (!value) throw new Error("useDeveloperSettings must be used inside DeveloperSettingsProvider");
  return value;
}

/** Ctrl+Shift+D toggles debugging, Ctrl+Shift+R the report screen; developer accounts only. */
export function useDeveloperShortcuts(developer: DeveloperSettings): void {
  const { isDevUser, toggleDebug, toggleAdminReports } = developer;
  useEffect(() => {
    if (!isDevUser) return;
    const onKey = (event: KeyboardEvent) => {
      if (!event.ctrlKey || !event.shiftKey || event.altKey || event.metaKey) return;
      const key = event.key.toLowerCase();
      if (key === "d") {
        event.preventDefault();
        toggleDebug();
      } else if (key === "r") {
        event.preventDefault();
        toggleAdminReports();
      }
    };
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  }, [isDevUser, toggleDebug, toggleAdminReports]);
}
