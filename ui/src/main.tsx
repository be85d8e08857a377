import { StrictMode } from "react";
import { createRoot } from "react-dom/client";
import { App } from "@/app/App";
import { invoke } from "@/bridge/invoke";
import { installLinkInterception } from "@/app/linkInterception";
import { isDesktopHost, setUpDesktopWindow } from "@/app/desktopShell";
import "@/app/base.css";

installLinkInterception((url) => invoke("open_url", { url }));

const rootElement = document.getElementById("root");
if (!rootElement) throw new Error("Could not find root element to mount to");

if (isDesktopHost()) void setUpDesktopWindow();

createRoot(rootElement).render(
  <StrictMode>
    <App />
  </StrictMode>,
);
