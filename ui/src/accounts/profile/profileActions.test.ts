import { describe, expect, it } from "vitest";
import { avatarFileFault, deleteFailureKey, initialThaiNames, profileChanges, uploadFailureKey } from "./profileActions";

describe("profileChanges", () => {
  const stored = { firstName: "Ana", lastName: "Silva", thaiFirstName: "อานา", thaiLastName: "", learnerPersonalContext: "" };
  const same = { firstName: " Ana ", lastName: "Silva", thaiFirstName: "อานา", thaiLastName: "", story: "  " };

  it("writes nothing when only blanks changed", () => {
    expect(profileChanges(stored, same)).toBeNull();
  });

  it("writes every name trimmed, the joined Thai name and the story or null", () => {
    expect(profileChanges(stored, { ...same, thaiLastName: " ซิลวา ", story: " I live in Bangkok. " })).toEqual({
      firstName: "Ana",
      lastName: "Silva",
      thaiFirstName: "อานา",
      thaiLastName: "ซิลวา",
      thaiName: "อานา ซิลวา",
      learnerPersonalContext: "I live in Bangkok.",
    });
    expect(profileChanges({ ...stored, learnerPersonalContext: "old" }, same)?.learnerPersonalContext).toBeNull();
  });
});

describe("avatar files", () => {
  it.each([
    [{ size: 5242880, type: "image/png" }, null],
    [{ size: 5242881, type: "image/jpeg" }, "profilePhotoTooLarge"],
    [{ size: 100, type: "application/pdf" }, "profilePhotoNotAnImage"],
    [{ size: 100, type: "" }, "profilePhotoNotAnImage"],
  ])("%o", (file, key) => {
    expect(avatarFileFault(file)).toBe(key);
  });

  it("names the core's refusals", () => {
    expect(uploadFailureKey({ message: "Profile photo too large" })).toBe("profilePhotoTooLarge");
    expect(uploadFailureKey({ message: "The chosen file is not a picture. Choose ..." })).toBe("profilePhotoNotAnImage");
    expect(uploadFailureKey(new Error("disk full"))).toBe("profilePhotoUploadFailed");
  });
});

describe("account screens", () => {
  it("offers the words of thaiName when the Thai first name is empty", () => {
    expect(initialThaiNames({ thaiName: "สมชาย ใจ ดี" })).toEqual({ first: "สมชาย", last: "ใจ ดี" });
    expect(initialThaiNames({ thaiFirstName: "อานา", thaiName: "x y" })).toEqual({ first: "อานา", last: "" });
  });

  it("classifies deletion failures", () => {
    expect(deleteFailureKey({ code: "requires-recent-login" })).toBe("deleteAccountRecentLoginRequired");
    expect(deleteFailureKey({ code: "partial-account-deletion" })).toBe("deleteAccountPartialFailure");
    expect(deleteFailureKey({ code: "unknown" })).toBe("deleteAccountFailed");
  });
});
