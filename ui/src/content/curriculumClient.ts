// The curriculum as the preview screens read it: units, one lesson, and the
// load error with its retry. Every call goes through the typed command client.
import { invoke } from "@/bridge/invoke";
import type { CommandResults } from "@/bridge/generated/commands";

export type CurriculumUnits = CommandResults["curriculum.units"];
export type CurriculumUnit = CurriculumUnits["units"][number];
export type CurriculumLessonLoad = CommandResults["curriculum.loadLesson"];
export type CurriculumLesson = NonNullable<CurriculumLessonLoad["lesson"]>;
export type CurriculumWorksheetItem = CurriculumLesson["worksheet"][number];

/** The units at once (compiled placeholders), then hydrated from the database; hydration failures show in the state. */
export async function loadUnits(onUnits: (units: CurriculumUnits) => void): Promise<string | null> {
  onUnits(await invoke("curriculum.units"));
  try {
    onUnits(await invoke("curriculum.loadCatalog"));
  } catch {
    // The error state below carries the failure.
  }
  return (await invoke("curriculum.state")).error;
}

/** One lesson; a load that went stale (the language changed meanwhile) is repeated. */
export async function loadLesson(lessonId: string): Promise<CurriculumLessonLoad> {
  for (let attempt = 0; attempt < 3; attempt += 1) {
    const load = await invoke("curriculum.loadLesson", { lessonId });
    if (!load.stale) return load;
  }
  return invoke("curriculum.loadLesson", { lessonId });
}

export async function retryCurriculum(): Promise<void> {
  await invoke("curriculum.retry");
}
