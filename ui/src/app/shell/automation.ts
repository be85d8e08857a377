// Hooks for browser-driven tests. Present only when the page was started with
// window.__LOMARU_AUTOMATION__ = true; they do nothing the interface's own
// controls cannot do.
import { useEffect } from "react";
import { useNavigate } from "react-router";
import { useAppShell } from "./AppShell";

export interface LomaruAutomation {
  requireOnline(): boolean;
  openCustomize(): void;
  navigate(path: string): void;
}

declare global {
  interface Window {
    __LOMARU_AUTOMATION__?: boolean;
    __lomaru?: LomaruAutomation;
  }
}

export function useAutomationHooks(): void {
  const shell = useAppShell();
  const navigate = useNavigate();
  useEffect(() => {
    if (window.__LOMARU_AUTOMATION__ !== true) return;
    window.__lomaru = {
      requireOnline: shell.requireOnline,
      openCustomize: shell.openCustomize,
      navigate: (path) => void navigate(path),
    };
    return () => {
      delete window.__lomaru;
    };
  }, [shell.requireOnline, shell.openCustomize, navigate]);
}
