import { act, cleanup, render, screen } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { AccountProvider } from "@/app/account/AccountProvider";
import { SIGNED_OUT_STATE } from "@/app/account/accountState";
import { invoke } from "@/bridge/invoke";
import { ProfileModal } from "./ProfileModal";

vi.mock("@/bridge/invoke", () => ({ invoke: vi.fn() }));
const invokeMock = vi.mocked(invoke) as unknown as ReturnType<typeof vi.fn>;

afterEach(() => {
  cleanup();
  invokeMock.mockReset();
});

const view = {
  avatarChoices: [],
  avatarUrl: "/images/avatars/avatar2.jpg",
  currentStreak: 3,
  displayName: "Somchai Dee",
  fallbackAvatarUrl: "/images/avatars/avatar1.jpg",
  firstName: "Somchai",
  hasCustomPhoto: false,
  thaiName: "สมชาย",
  totalPoints: 900,
  weekKey: "2025-W20",
  weeklyPoints: 120,
};

function renderViewer(open: boolean) {
  const signedIn = { ...SIGNED_OUT_STATE, user: { uid: "me", email: "me@example.com", displayName: null, photoURL: null } };
  const tree = (isOpen: boolean) => (
    <AccountProvider initialState={signedIn}>
      <ProfileModal uid="u2" open={isOpen} onClose={() => {}} />
    </AccountProvider>
  );
  const { rerender } = render(tree(open));
  return (isOpen: boolean) => rerender(tree(isOpen));
}

describe("another learner's profile", () => {
  it("is read when the viewer opens and again at each opening, each time from loading", async () => {
    invokeMock.mockResolvedValue({ profile: {}, view });
    const setOpen = renderViewer(false);
    expect(invokeMock).not.toHaveBeenCalled();
    setOpen(true);
    expect(screen.getByRole("status").textContent).toBe("Loading profile...");
    await act(async () => {});
    expect(invokeMock).toHaveBeenCalledWith("profile.getPublic", { uid: "u2" });
    expect(screen.getByRole("dialog", { name: "Somchai" }).textContent).toContain("This week120");
    setOpen(false);
    setOpen(true);
    expect(screen.getByRole("status").textContent).toBe("Loading profile...");
    await act(async () => {});
    expect(invokeMock).toHaveBeenCalledTimes(2);
  });

  it.each([
    ["a failed read", () => Promise.reject(new Error("Lomaru is not responding."))],
    ["a learner who is not there", () => Promise.resolve(null)],
  ])("says it could not be loaded after %s", async (_case, answer) => {
    invokeMock.mockImplementation(answer);
    const quiet = vi.spyOn(console, "error").mockImplementation(() => {});
    renderViewer(true);
    await act(async () => {});
    expect(screen.getByRole("alert").textContent).toBe("Couldn't load this profile.");
    quiet.mockRestore();
  });
});
