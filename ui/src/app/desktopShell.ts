// The desktop window's part of start-up: window-controls rectangle, caption
// colour following the page's theme-color, and the drag band.
import { invoke } from "@/bridge/invoke";
import { listen } from "@/bridge/events";
import type { WindowControlsRect } from "@/bridge/generated/commands";

declare global {
  interface Window {
    __LOMARU_DESKTOP__?: boolean;
  }
}

export const isDesktopHost = (): boolean => window.__LOMARU_DESKTOP__ === true;

const RECT_PROPERTIES = ["x", "y", "width", "height"] as const;
let dragBandHeight = 0;

export function applyWindowControls(rect: WindowControlsRect | null, root: HTMLElement = document.documentElement) {
  if (rect) {
    for (const key of RECT_PROPERTIES) root.style.setProperty(`--window-controls-${key}`, `${rect[key]}px`);
    root.setAttribute("data-window-controls", "");
    dragBandHeight = 2 * rect.y + rect.height;
  } else {
    for (const key of RECT_PROPERTIES) root.style.removeProperty(`--window-controls-${key}`);
    root.removeAttribute("data-window-controls");
    dragBandHeight = 0;
  }
}

export function currentDragBandHeight() {
  return dragBandHeight;
}

// Paints one pixel with the colour and reads it back, so any CSS colour works.
export function colourToRgb(colour: string): { red: number; green: number; blue: number } | null {
  const canvas = document.createElement("canvas");
  canvas.width = canvas.height = 1;
  const context = canvas.getContext("2d", { willReadFrequently: true });
  if (!context) return null;
  context.fillStyle = "#000";
  context.fillStyle = colour;
  context.fillRect(0, 0, 1, 1);
  const [red, green, blue] = context.getImageData(0, 0, 1, 1).data;
  return { red, green, blue };
}

function syncCaptionColour() {
  const meta = document.querySelector<HTMLMetaElement>('meta[name="theme-color"]');
  if (!meta) return;
  const apply = () => {
    const rgb = colourToRgb(meta.content);
    if (rgb) invoke("set_title_bar_color", rgb).catch(() => console.warn("Desktop window setup failed."));
  };
  apply();
  new MutationObserver(apply).observe(meta, { attributes: true, attributeFilter: ["content"] });
}

const INTERACTIVE =
  'button, a, input, textarea, select, label, summary, video, canvas, iframe, [role="button"], [role="slider"], [role="tab"], [contenteditable=""], [contenteditable="true"], [draggable="true"]';

export interface WindowActions {
  startDrag(): void;
  toggleMaximized(): void;
}

// The GTK window draws its caption outside the page, so there is never a
// rectangle, the band stays zero high and these are never reached.
const systemFrameActions: WindowActions = { startDrag() {}, toggleMaximized() {} };

export function installDragBand(actions: WindowActions = systemFrameActions, doc: Document = document) {
  let pendingToggle: { x: number; y: number } | null = null;
  doc.addEventListener("mousedown", (event) => {
    if (event.button !== 0 || event.clientY >= dragBandHeight) return;
    if (event.target instanceof Element && event.target.closest(INTERACTIVE)) return;
    if (event.detail === 2) {
      pendingToggle = { x: event.clientX, y: event.clientY };
      return;
    }
    pendingToggle = null;
    actions.startDrag();
  });
  doc.addEventListener("mouseup", (event) => {
    if (pendingToggle && pendingToggle.x === event.clientX && pendingToggle.y === event.clientY) actions.toggleMaximized();
    pendingToggle = null;
  });
}

export async function setUpDesktopWindow() {
  try {
    listen("window-controls", (rect) => applyWindowControls(rect));
    applyWindowControls(await invoke("window_controls"));
    if (!navigator.userAgent.includes("Mac")) syncCaptionColour();
    installDragBand();
  } catch {
    console.warn("Desktop window setup failed.");
  }
}
