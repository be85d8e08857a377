// The app shell service: connectivity (requireOnline and the offline notice),
// the Customize dialog's open state, the writing-analysis store and the
// warming of the offline cache once per account.
import { createContext, useCallback, useContext, useEffect, useMemo, useRef, useState, type ReactNode } from "react";
import { useAccount } from "@/app/account/AccountProvider";
import { writingAnalysisStore, type WritingAnalysisStore } from "./writingAnalysisStore";

export interface AppShellValue {
  isOnline: boolean;
  /** True when online; otherwise opens the offline notice and returns false. */
  requireOnline(): boolean;
  isOfflineModalOpen: boolean;
  dismissOfflineModal(): void;
  isCustomizeOpen: boolean;
  openCustomize(): void;
  closeCustomize(): void;
  writingAnalyses: WritingAnalysisStore;
}

const AppShellContext = createContext<AppShellValue | null>(null);

/** Warms the offline content cache for an account; the content feature plugs itself in here. */
export type OfflineCacheWarmer = (uid: string) => Promise<void>;
let offlineCacheWarmer: OfflineCacheWarmer | null = null;
export function setOfflineCacheWarmer(warmer: OfflineCacheWarmer | null): void {
  offlineCacheWarmer = warmer;
}

export const OFFLINE_CACHE_WARM_DELAY_MS = 10000;

function useOnline(): boolean {
  const [online, setOnline] = useState(() => navigator.onLine);
  useEffect(() => {
    const update = () => setOnline(navigator.onLine);
    window.addEventListener("online", update);
    window.addEventListener("offline", update);
    return () => {
      window.removeEventListener("online", update);
      window.removeEventListener("offline", update);
    };
  }, []);
  return online;
}

function useOfflineCacheWarming(isOnline: boolean) {
  const { user, userProfile } = useAccount();
  const uid = user && userProfile ? user.uid : null;
  const warmed = useRef(new Set<string>());
  const running = useRef(false);
  const [due, setDue] = useState(false);

  useEffect(() => {
    setDue(false);
    if (!uid) return;
    const timer = setTimeout(() => setDue(true), OFFLINE_CACHE_WARM_DELAY_MS);
    return () => clearTimeout(timer);
  }, [uid]);

  useEffect(() => {
    if (!due || !uid || !isOnline || running.current || warmed.current.has(uid) || !offlineCacheWarmer) return;
    running.current = true;
    offlineCacheWarmer(uid).then(
      () => warmed.current.add(uid),
      (error: unknown) => console.warn("Warming the offline cache failed:", error), // a later attempt may succeed
    ).finally(() => {
      running.current = false;
    });
  }, [due, uid, isOnline]);
}

export function AppShellProvider({ children }: { children: ReactNode }) {
  const isOnline = useOnline();
  const [isOfflineModalOpen, setOfflineModalOpen] = useState(false);
  const [isCustomizeOpen, setCustomizeOpen] = useState(false);
  const onlineRef = useRef(isOnline);
  onlineRef.current = isOnline;

  useEffect(() => {
    if (isOnline) setOfflineModalOpen(false);
  }, [isOnline]);

  useOfflineCacheWarming(isOnline);

  const requireOnline = useCallback(() => {
    if (onlineRef.current && navigator.onLine) return true;
    setOfflineModalOpen(true);
    return false;
  }, []);

  const openCustomize = useCallback(() => setCustomizeOpen(true), []);
  const closeCustomize = useCallback(() => setCustomizeOpen(false), []);

  const value = useMemo<AppShellValue>(
    () => ({
      isOnline,
      requireOnline,
      isOfflineModalOpen,
      dismissOfflineModal: () => setOfflineModalOpen(false),
      isCustomizeOpen,
      openCustomize,
      closeCustomize,
      writingAnalyses: writingAnalysisStore,
    }),
    [isOnline, requireOnline, isOfflineModalOpen, isCustomizeOpen, openCustomize, closeCustomize],
  );
  return <AppShellContext.Provider value={value}>{children}</AppShellContext.Provider>;
}

export function useAppShell(): AppShellValue {
  const value = useContext(AppShellContext);
  if (!value) throw new Error("useAppShell must be used inside AppShellProvider");
  return value;
}
