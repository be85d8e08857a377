import { afterEach, describe, expect, it } from "vitest";
import { installAutofillSuppression } from "./formAutofill";

let uninstall: (() => void) | null = null;
afterEach(() => {
  uninstall?.();
  document.body.innerHTML = "";
});

describe("form autofill suppression", () => {
  it("marks forms and text fields now and when they are added later", async () => {
    document.body.innerHTML = `
      <form id="f"><input id="email" type="email" name="email" aria-autocomplete="list">
      <input id="answer" name="answer" inputmode="numeric"><input id="box" type="checkbox" name="user">
      <input id="pw" type="password" name="password"><input id="keep" name="email" data-allow-autofill="true"></form>`;
    uninstall = installAutofillSuppression();
    const form = document.getElementById("f")!;
    const email = document.getElementById("email")!;
    const answer = document.getElementById("answer")!;
    expect(form.getAttribute("autocomplete")).toBe("off");
    expect(email.getAttribute("autocomplete")).toBe("off");
    expect(email.getAttribute("spellcheck")).toBe("false");
    expect(email.getAttribute("inputmode")).toBe("text");
    expect(email.getAttribute("data-1p-ignore")).toBe("true");
    expect(email.getAttribute("data-form-type")).toBe("other");
    expect(email.hasAttribute("aria-autocomplete")).toBe(false);
    expect(email.getAttribute("name")).toMatch(/^_naf_[0-9a-f-]+_\d+$/);
    expect(document.getElementById("pw")!.getAttribute("name")).toMatch(/^_naf_/);
    expect(answer.getAttribute("name")).toBe("answer");
    expect(answer.getAttribute("inputmode")).toBe("numeric");
    expect(document.getElementById("box")!.hasAttribute("autocomplete")).toBe(false);
    expect(document.getElementById("keep")!.getAttribute("name")).toBe("email");

    const before = email.getAttribute("name");
    await new Promise((resolve) => setTimeout(resolve, 2));
    email.dispatchEvent(new FocusEvent("focus"));
    expect(email.getAttribute("name")).not.toBe(before);

    const late = document.createElement("textarea");
    document.body.appendChild(late);
    await Promise.resolve();
    expect(late.getAttribute("autocomplete")).toBe("off");
    expect(late.getAttribute("name")).toMatch(/^_naf_/);
  });
});
