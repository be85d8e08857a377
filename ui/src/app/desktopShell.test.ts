import { describe, expect, it, vi } from "vitest";
import { applyWindowControls, currentDragBandHeight, installDragBand } from "./desktopShell";
import { externalTarget } from "./linkInterception";

describe("window controls", () => {
  it("sets the four properties and the attribute for a rectangle, and removes them for null", () => {
    const root = document.createElement("div");
    applyWindowControls({ x: 4, y: 6, width: 120, height: 30 }, root);
    expect(root.style.getPropertyValue("--window-controls-width")).toBe("120px");
    expect(root.hasAttribute("data-window-controls")).toBe(true);
    expect(currentDragBandHeight()).toBe(42);
    applyWindowControls(null, root);
    expect(root.style.getPropertyValue("--window-controls-x")).toBe("");
    expect(root.hasAttribute("data-window-controls")).toBe(false);
    expect(currentDragBandHeight()).toBe(0);
  });

  it("the drag band is inactive while there is no rectangle", () => {
    applyWindowControls(null);
    const actions = { startDrag: vi.fn(), toggleMaximized: vi.fn() };
    installDragBand(actions);
    document.body.dispatchEvent(new MouseEvent("mousedown", { button: 0, clientY: 0, bubbles: true }));
    expect(actions.startDrag).not.toHaveBeenCalled();
  });
});

describe("link interception", () => {
  function click(html: string, init: MouseEventInit = {}) {
    document.body.innerHTML = html;
    const event = new MouseEvent("click", { button: 0, bubbles: true, cancelable: true, ...init });
    Object.defineProperty(event, "target", { value: document.querySelector("a") });
    return externalTarget(event);
  }

  it.each([
    ['<a href="https://example.org" target="_blank">x</a>', {}, "https://example.org/"],
    ['<a href="mailto:a@b.org" target="_blank">x</a>', {}, "mailto:a@b.org"],
    ['<a href="https://example.org">x</a>', { ctrlKey: true }, "https://example.org/"],
    ['<a href="https://example.org">x</a>', {}, null],
    ['<a href="https://example.org" target="_blank">x</a>', { altKey: true }, null],
    ['<a href="https://example.org" target="_blank">x</a>', { button: 1 }, null],
    ['<a href="javascript:alert(1)" target="_blank">x</a>', {}, null],
  ])("%s %o → %s", (html, init, expected) => {
    expect(click(html, init as MouseEventInit)).toBe(expected);
  });
});
