import { afterEach, describe, expect, it, vi } from "vitest";
import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { ReadCounterOverlay } from "./ReadCounterOverlay";
import { topScopes, type ReadStats, type ReadStatsSource } from "./readCounter";

afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

describe("topScopes", () => {
  it.each([
    [{}, []],
    [{ unscoped: 50, "news/feed": 2 }, [["news/feed", 2]]],
    [
      { a: 1, b: 6, c: 3, d: 6, e: 2, f: 9, unscoped: 100, zero: 0 },
      [["f", 9], ["b", 6], ["d", 6], ["c", 3], ["e", 2]],
    ],
  ])("picks the five busiest scopes of %j", (reads, expected) => {
    expect(topScopes(reads as Record<string, number>)).toEqual(expected);
  });
});

function fakeSource(initial: ReadStats) {
  let stats = initial;
  const source: ReadStatsSource = {
    readStats: vi.fn(async () => stats),
    resetReads: vi.fn(async () => {
      stats = { totalReads: 0, readsByScope: {} };
    }),
  };
  return { source, set: (next: ReadStats) => (stats = next) };
}

describe("ReadCounterOverlay", () => {
  it("shows the total and top scopes, refreshes every second, resets and hides", async () => {
    vi.useFakeTimers();
    const { source, set } = fakeSource({ totalReads: 12, readsByScope: { unscoped: 5, "culture/feed": 7 } });
    const onHide = vi.fn();
    render(<ReadCounterOverlay source={source} onHide={onHide} />);
    await act(async () => {});
    expect(screen.getByTestId("read-counter-total").textContent).toBe("12");
    expect(screen.getByText("culture/feed")).toBeTruthy();
    expect(screen.queryByText("unscoped")).toBeNull();

    set({ totalReads: 20, readsByScope: { "culture/feed": 15 } });
    await act(async () => {
      await vi.advanceTimersByTimeAsync(1000);
    });
    expect(screen.getByTestId("read-counter-total").textContent).toBe("20");

    await act(async () => {
      fireEvent.click(screen.getByText("Reset"));
    });
    expect(source.resetReads).toHaveBeenCalledTimes(1);
    expect(screen.getByTestId("read-counter-total").textContent).toBe("0");

    fireEvent.click(screen.getByText("Hide counter"));
    expect(onHide).toHaveBeenCalledTimes(1);
  });
});
