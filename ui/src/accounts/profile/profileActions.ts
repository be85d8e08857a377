// What the profile screens ask of the core, and the messages they show.
import { invoke } from "@/bridge/invoke";
import { runAccountOperation } from "@/app/account/accountCore";

export const MAX_AVATAR_BYTES = 5242880;
export const MAX_NAME_LENGTH = 80;

/** Reads a file as base64 (without the data-address prefix). */
export function fileAsBase64(file: Blob): Promise<string> {
  return new Promise((resolve, reject) => {
    const reader = new FileReader();
    reader.onerror = () => reject(reader.error ?? new Error("The file could not be read."));
    reader.onload = () => {
      const text = String(reader.result ?? "");
      resolve(text.slice(text.indexOf(",") + 1));
    };
    reader.readAsDataURL(file);
  });
}

/** The string key that says why a photo cannot be used, or null when it may be sent. */
export function avatarFileFault(file: { size: number; type: string }): string | null {
  if (!file.type.startsWith("image/")) return "profilePhotoNotAnImage";
  if (file.size > MAX_AVATAR_BYTES) return "profilePhotoTooLarge";
  return null;
}

/** The string key for a failed upload reported by the core. */
export function uploadFailureKey(error: unknown): string {
  const message = String((error as { message?: unknown })?.message ?? "");
  if (message === "Profile photo too large") return "profilePhotoTooLarge";
  if (message.includes("not a picture")) return "profilePhotoNotAnImage";
  return "profilePhotoUploadFailed";
}

export async function uploadAvatar(file: File): Promise<void> {
  const dataBase64 = await fileAsBase64(file);
  await runAccountOperation(() => invoke("profile.uploadAvatar", { fileName: file.name, mediaType: file.type, dataBase64 }));
}

export const removeCustomAvatar = () => runAccountOperation(() => invoke("profile.removeCustomAvatar"));
export const chooseAvatar = (source: string) => runAccountOperation(() => invoke("profile.chooseAvatar", { source }));
export const updateProfile = (changes: Record<string, unknown>) =>
  runAccountOperation(() => invoke("profile.update", { changes }));
export const deleteAccount = () => runAccountOperation(() => invoke("auth.deleteAccount"));

/** Saves the learner's data as a download; false when anything failed. */
export async function downloadUserData(): Promise<boolean> {
  try {
    const { fileName, text } = await invoke("profile.exportData");
    const url = URL.createObjectURL(new Blob([text], { type: "application/json" }));
    const link = document.createElement("a");
    link.href = url;
    link.download = fileName;
    document.body.appendChild(link);
    link.click();
    link.remove();
    setTimeout(() => URL.revokeObjectURL(url), 10000);
    return true;
  } catch (error) {
    console.error("Failed to download user data:", error);
    return false;
  }
}

/** The string key shown for a failed account deletion. */
export function deleteFailureKey(error: unknown): string {
  const code = String((error as { code?: unknown })?.code ?? "");
  if (code === "requires-recent-login") return "deleteAccountRecentLoginRequired";
  if (code === "partial-account-deletion") return "deleteAccountPartialFailure";
  return "deleteAccountFailed";
}

export interface NameFields {
  firstName: string;
  lastName: string;
  thaiFirstName: string;
  thaiLastName: string;
  story: string;
}

/** The changes a save writes, or null when nothing changed (then the editor just closes). */
export function profileChanges(stored: Record<string, unknown>, fields: NameFields): Record<string, unknown> | null {
  const text = (key: string) => (typeof stored[key] === "string" ? (stored[key] as string) : "");
  const next = {
    firstName: fields.firstName.trim(),
    lastName: fields.lastName.trim(),
    thaiFirstName: fields.thaiFirstName.trim(),
    thaiLastName: fields.thaiLastName.trim(),
  };
  const story = fields.story.trim();
  const namesChanged = (Object.keys(next) as (keyof typeof next)[]).some((key) => next[key] !== text(key).trim());
  const storyChanged = story !== text("learnerPersonalContext").trim();
  if (!namesChanged && !storyChanged) return null;
  return {
    ...next,
    thaiName: `${next.thaiFirstName} ${next.thaiLastName}`.trim(),
    learnerPersonalContext: story ? story : null,
  };
}

/** The Thai names a form starts with: the stored ones, else the words of thaiName. */
export function initialThaiNames(profile: Record<string, unknown>): { first: string; last: string } {
  const first = typeof profile.thaiFirstName === "string" ? profile.thaiFirstName : "";
  const last = typeof profile.thaiLastName === "string" ? profile.thaiLastName : "";
  if (first) return { first, last };
  const words = (typeof profile.thaiName === "string" ? profile.thaiName : "").split(/\s+/).filter(Boolean);
  return { first: words[0] ?? "", last: words.slice(1).join(" ") };
}
