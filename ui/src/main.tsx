import { StrictMode } from "react";
import { createRoot } from "react-dom/client";
import { App } from "@/app/App";
import { invoke } from "@/bridge/invoke";
import { installLinkInterception } from "@/app/linkInterception";
import { isDesktopHost, setUpDesktopWindow } from "@/app/desktopShell";
import { installGlobalErrorHandlers } from "@/app/errors/globalErrorHandlers";
import { localSettings } from "@/app/settings/localSettings";
import { bootData } from "@/app/boot";
import { isOnboardingEntry, preloadScreen } from "@/app/routing/screenModules";
import "@/app/theme/fonts";
import "@/components/components.css";
import "@/app/base.css";

// Marks read by the start-up trace (LOMARU_TRACE_PAGE): every module has run; the settings are in.
performance.mark?.("lomaru-main");
installGlobalErrorHandlers();
installLinkInterception((url) => invoke("open_url", { url }));

const rootElement = document.getElementById("root");
if (!rootElement) throw new Error("Could not find root element to mount to");

if (isDesktopHost()) void setUpDesktopWindow();

// Onboarding is the likely first screen on a new machine: fetch it while the settings load.
if (isOnboardingEntry(window.location.pathname, bootData().authHint)) preloadScreen("OnboardingScreen");

// The settings mirror is filled once, so every screen reads settings synchronously.
await localSettings.load();
performance.mark?.("lomaru-settings-loaded");

createRoot(rootElement).render(
  <StrictMode>
    <App />
  </StrictMode>,
);
