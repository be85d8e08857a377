// Marks the first real screen as drawn: the start document's splash stays
// until then, so the learner never sees an empty page in between.
import { useEffect } from "react";
import { hideBootSplash } from "@/app/bootSplash";

export function ScreenReady() {
  useEffect(() => hideBootSplash(), []);
  return null;
}
