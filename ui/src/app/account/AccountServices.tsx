// The services that exist per signed-in learner with a completed profile,
// created by the route guard in this order (outermost first):
//   1. blocked users list     (community)
//   2. points                 (motivation)
//   3. curriculum for the content language of the selected interface language (content)
//   4. language ability estimate (planning)
// Each feature adds its provider here, in its place, when it lands.
import type { ReactNode } from "react";

export function AccountServices({ children }: { children: ReactNode }) {
  return <>{children}</>;
}
