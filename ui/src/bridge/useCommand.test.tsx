import { act, cleanup, renderHook } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { invoke } from "./invoke";
import { useCommand, useRequest } from "./useCommand";

vi.mock("./invoke", () => ({ invoke: vi.fn() }));
const invokeMock = vi.mocked(invoke) as unknown as ReturnType<typeof vi.fn>;

afterEach(() => {
  cleanup();
  invokeMock.mockReset();
});

/** Calls that the test answers by hand, in any order. */
function heldCalls() {
  const calls: { args: unknown; resolve(value: unknown): void; reject(reason: unknown): void }[] = [];
  invokeMock.mockImplementation(
    (_name: string, args: unknown) =>
      new Promise((resolve, reject) => {
        calls.push({ args, resolve, reject });
      }),
  );
  return calls;
}

describe("useCommand", () => {
  it("calls the command with its arguments and takes the result", async () => {
    invokeMock.mockResolvedValue({ view: { firstName: "Dao" } });
    const onSuccess = vi.fn();
    const { result } = renderHook(() => useCommand("profile.getPublic", { uid: "u1" }, { onSuccess }));
    expect(result.current).toMatchObject({ data: undefined, error: null, loading: true });
    await act(async () => {});
    expect(invokeMock).toHaveBeenCalledWith("profile.getPublic", { uid: "u1" });
    expect(result.current).toMatchObject({ data: { view: { firstName: "Dao" } }, error: null, loading: false });
    expect(onSuccess).toHaveBeenCalledTimes(1);
  });

  it("reports a failure, keeps the earlier result, and clears the failure when a new call starts", async () => {
    const calls = heldCalls();
    const onError = vi.fn();
    const { result } = renderHook(() => useCommand("profile.getPublic", { uid: "u1" }, { onError }));
    await act(async () => calls[0].resolve({ view: { firstName: "Dao" } }));
    act(() => result.current.reload());
    const failure = { code: "unavailable", message: "Lomaru is not responding." };
    await act(async () => calls[1].reject(failure));
    expect(result.current).toMatchObject({ data: { view: { firstName: "Dao" } }, error: failure, loading: false });
    expect(onError).toHaveBeenCalledWith(failure);
    act(() => result.current.reload());
    expect(result.current).toMatchObject({ error: null, loading: true });
  });

  it("drops a result that arrives after the arguments changed, in whatever order the answers come", async () => {
    const calls = heldCalls();
    const onSuccess = vi.fn();
    const { result, rerender } = renderHook(({ uid }) => useCommand("profile.getPublic", { uid }, { onSuccess }), {
      initialProps: { uid: "u1" },
    });
    rerender({ uid: "u2" });
    expect(calls.map((call) => call.args)).toEqual([{ uid: "u1" }, { uid: "u2" }]);
    await act(async () => calls[1].resolve({ view: { firstName: "Second" } }));
    await act(async () => calls[0].resolve({ view: { firstName: "First" } }));
    expect(result.current.data).toEqual({ view: { firstName: "Second" } });
    expect(onSuccess).toHaveBeenCalledTimes(1);
    // Equal arguments in a new object call nothing.
    rerender({ uid: "u2" });
    expect(calls).toHaveLength(2);
  });

  it("drops what an earlier call brings once reload started a newer one, even a failure", async () => {
    const calls = heldCalls();
    const { result } = renderHook(() => useCommand("profile.getPublic", { uid: "u1" }));
    act(() => result.current.reload());
    await act(async () => calls[0].reject(new Error("too late")));
    expect(result.current).toMatchObject({ error: null, loading: true });
    await act(async () => calls[1].resolve(null));
    expect(result.current).toMatchObject({ data: null, error: null, loading: false });
  });

  it("drops a result that arrives after the component went away", async () => {
    const calls = heldCalls();
    const onSuccess = vi.fn();
    const onError = vi.fn();
    const { unmount } = renderHook(() => useCommand("profile.getPublic", { uid: "u1" }, { onSuccess, onError }));
    unmount();
    await act(async () => calls[0].resolve({ view: {} }));
    expect(onSuccess).not.toHaveBeenCalled();
    expect(onError).not.toHaveBeenCalled();
  });

  it("calls nothing without a name, and a call that runs when the name goes is dropped", async () => {
    const calls = heldCalls();
    const { result, rerender } = renderHook(({ open }) => useCommand(open ? "profile.getPublic" : null, { uid: "u1" }), {
      initialProps: { open: false },
    });
    expect(result.current).toMatchObject({ data: undefined, loading: false });
    rerender({ open: true });
    expect(result.current.loading).toBe(true);
    rerender({ open: false });
    expect(result.current.loading).toBe(false);
    await act(async () => calls[0].resolve({ view: {} }));
    expect(result.current.data).toBeUndefined();
    expect(calls).toHaveLength(1);
  });
});

describe("useRequest", () => {
  it("lets a request report progress only while it is current", async () => {
    let finish = () => {};
    const progress: string[] = [];
    const { rerender } = renderHook(
      ({ language }) =>
        useRequest(
          (isCurrent) =>
            new Promise<void>((resolve) => {
              finish = () => {
                if (isCurrent()) progress.push(language);
                resolve();
              };
            }),
          [language],
        ),
      { initialProps: { language: "en" } },
    );
    const finishEnglish = finish;
    rerender({ language: "th" });
    await act(async () => finishEnglish());
    await act(async () => finish());
    expect(progress).toEqual(["th"]);
  });
});
