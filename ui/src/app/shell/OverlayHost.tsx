// The global overlay host: what floats above every screen.
import { useEffect, useState } from "react";
import { useAccount } from "@/app/account/AccountProvider";
import { CustomizeDialog } from "@/app/customize/CustomizeDialog";
import { DebugOverlay } from "@/app/developer/DebugPanel";
import { useDeveloperSettings, useDeveloperShortcuts } from "@/app/developer/DeveloperSettingsProvider";
import { installAutofillSuppression } from "./formAutofill";
import { useLayoutMark } from "./layout";
import { OfflineNotice } from "./OfflineNotice";
import { useAutomationHooks } from "./automation";

export const TASK_OVERLAYS_DELAY_MS = 2500;

/** True once a profile has been present for 2.5 seconds. */
function useProfileSettled(): boolean {
  const { userProfile } = useAccount();
  const [settled, setSettled] = useState(false);
  const present = userProfile !== null;
  useEffect(() => {
    setSettled(false);
    if (!present) return;
    const timer = setTimeout(() => setSettled(true), TASK_OVERLAYS_DELAY_MS);
    return () => clearTimeout(timer);
  }, [present]);
  return settled;
}

export function OverlayHost() {
  const developer = useDeveloperSettings();
  const profileSettled = useProfileSettled();
  useDeveloperShortcuts(developer);
  useLayoutMark(developer.forceMobileLayout);
  useEffect(() => installAutofillSuppression(), []);
  useAutomationHooks();

  return (
    <>
      <OfflineNotice />
      <CustomizeDialog />
      {profileSettled && (
        <>
          {/* The floating task timer and the task-completed notice (today's plan) go here. */}
        </>
      )}
      {developer.isDevUser && (
        <>
          {/* With debugging on: the cloud read counter and the culture interaction log viewer go here. */}
          {/* When opened (developer.showAdminReports): the moderation report screen goes here. */}
          <DebugOverlay />
        </>
      )}
    </>
  );
}
