import { act, cleanup, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, expect, it, vi } from "vitest";
import { BuildingProgress } from "./BuildingProgress";

beforeEach(() => vi.useFakeTimers());
afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

it("counts to 100 and moves on 8700 ms after it appeared, once", () => {
  const onDone = vi.fn();
  const { rerender } = render(<BuildingProgress onDone={onDone} />);
  act(() => vi.advanceTimersByTime(3600));
  const bar = screen.getByRole("progressbar");
  expect(Number(bar.getAttribute("aria-valuenow"))).toBe(52);
  // A new callback on re-render neither restarts nor duplicates the wait.
  rerender(<BuildingProgress onDone={onDone} />);
  act(() => vi.advanceTimersByTime(5000));
  expect(onDone).not.toHaveBeenCalled();
  act(() => vi.advanceTimersByTime(100));
  expect(onDone).toHaveBeenCalledTimes(1);
  expect(bar.getAttribute("aria-valuenow")).toBe("100");
  expect(document.querySelectorAll('.building-check[data-state="done"]')).toHaveLength(4);
});
