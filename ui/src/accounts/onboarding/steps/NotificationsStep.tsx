// Study reminders: Continue asks the system for permission to notify and
// records true unless it is refused; Skip records false.
import { useState } from "react";
import { useStrings } from "@/app/i18n";
import { Button } from "@/components";
import { NotificationPicture } from "../pictures/NotificationPicture";
import { StepLayout } from "./StepLayout";
import type { StepControls } from "./OnboardingStep";

/** Asks for permission to notify; a page without notifications answers "default". */
export async function askNotificationPermission(): Promise<NotificationPermission> {
  if (typeof Notification === "undefined" || typeof Notification.requestPermission !== "function") return "default";
  try {
    return await Notification.requestPermission();
  } catch (error) {
    console.warn("[Onboarding] The notification permission prompt failed:", error);
    return "default";
  }
}

export function NotificationsStep({ controls }: { controls: StepControls }) {
  const { t } = useStrings();
  const [asking, setAsking] = useState(false);
  async function allow() {
    setAsking(true);
    const answer = await askNotificationPermission();
    setAsking(false);
    controls.next({ notificationsEnabled: answer !== "denied" });
  }
  return (
    <StepLayout
      title={t("onboardingV2NotificationsTitle")}
      subtitle={t("onboardingV2NotificationsBody")}
      message={controls.message}
      className="onboarding-notifications"
      actions={
        <>
          <Button variant="primary" block disabled={asking || controls.saving} onClick={allow}>
            {t("onboardingV2Continue")}
          </Button>
          <Button variant="ghost" block disabled={asking || controls.saving} onClick={() => controls.next({ notificationsEnabled: false })}>
            {t("onboardingV2Skip")}
          </Button>
        </>
      }
    >
      <div className="onboarding-picture">
        <NotificationPicture />
      </div>
    </StepLayout>
  );
}
