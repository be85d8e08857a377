import { cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { PaceSelector, type PaceSelectorProps } from "./PaceSelector";

const OPTIONS: PaceSelectorProps["options"] = [
  { code: "3w", months: 0.75, tick: "medium" },
  { code: "4w", months: 1, tick: "high" },
  { code: "6", months: 6, tick: "high" },
  { code: "1.5y", months: 18, tick: "medium" },
];

function setup(overrides: Partial<PaceSelectorProps> = {}) {
  const props: PaceSelectorProps = {
    options: OPTIONS,
    recommended: "6",
    value: "6",
    noTimeframe: false,
    onChange: vi.fn(),
    onNoTimeframeChange: vi.fn(),
    ...overrides,
  };
  render(<PaceSelector {...props} />);
  return props;
}

afterEach(cleanup);

describe("PaceSelector", () => {
  it("offers a labelled range control reading the selected code", () => {
    setup({ value: "1.5y" });
    const range = screen.getByRole("slider", { name: "How fast do you want to get there?" });
    expect(range).toHaveProperty("value", "3");
    expect(range.getAttribute("aria-valuetext")).toBe("1 year, 6 months");
    expect(range.getAttribute("aria-describedby")).toBeTruthy();
  });

  it("chooses a code from the keyboard and clears the no-timeframe mark", () => {
    const props = setup({ noTimeframe: true });
    fireEvent.change(screen.getByRole("slider"), { target: { value: "1" } });
    expect(props.onChange).toHaveBeenCalledWith("4w");
    expect(props.onNoTimeframeChange).toHaveBeenCalledWith(false);
  });

  it("marks and unmarks no timeframe with the link", () => {
    const marked = setup();
    const link = screen.getByRole("button", { name: "I don't have a timeframe" });
    expect(link.getAttribute("aria-pressed")).toBe("false");
    fireEvent.click(link);
    expect(marked.onNoTimeframeChange).toHaveBeenCalledWith(true);
    cleanup();
    const unmarked = setup({ noTimeframe: true });
    fireEvent.click(screen.getByRole("button", { name: "I don't have a timeframe" }));
    expect(unmarked.onNoTimeframeChange).toHaveBeenCalledWith(false);
  });

  it("shows the recommendation's mark and explanation only when there is one", () => {
    setup();
    expect(screen.getByText(/Recommended based on your goal/)).toBeTruthy();
    cleanup();
    setup({ recommended: null });
    expect(screen.queryByText(/Recommended based on your goal/)).toBeNull();
    expect(screen.getByRole("slider").getAttribute("aria-describedby")).toBeNull();
  });
});
