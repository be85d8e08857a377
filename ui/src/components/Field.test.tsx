import { cleanup, render, screen } from "@testing-library/react";
import { afterEach, describe, expect, it } from "vitest";
import { Field } from "./Field";

afterEach(cleanup);

describe("Field", () => {
  it("names the control by its label and describes it by the hint and the error", () => {
    render(<Field multiline label="Your story" hint="A few lines about you." error="Too long." name="story" defaultValue="" />);
    const story = screen.getByRole("textbox", { name: "Your story" });
    expect(story.tagName).toBe("TEXTAREA");
    expect(story.getAttribute("aria-invalid")).toBe("true");
    const described = (story.getAttribute("aria-describedby") ?? "").split(" ").map((id) => document.getElementById(id)?.textContent);
    expect(described).toEqual(["A few lines about you.", "Too long."]);
  });

  it("is valid without an error, and a hidden label still names the control", () => {
    render(<Field hideLabel label="E-mail address" placeholder="E-mail address" type="email" name="email" defaultValue="" />);
    const email = screen.getByRole("textbox", { name: "E-mail address" });
    expect(email.tagName).toBe("INPUT");
    expect(email.hasAttribute("aria-invalid")).toBe(false);
    expect(email.hasAttribute("aria-describedby")).toBe(false);
    expect(screen.getByText("E-mail address", { selector: "label" }).className).toBe("visually-hidden");
  });
});
