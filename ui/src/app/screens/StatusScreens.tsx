// The two error screens of the signed-in route guard.
import { useState } from "react";
import { useNavigate } from "react-router";
import { useStrings } from "@/app/i18n";
import { useAccount } from "@/app/account/AccountProvider";
import { addresses } from "@/app/routing/addresses";
import { Button, StatusCard } from "@/components";
import { ScreenReady } from "./ScreenReady";

/** Authentication failed to start. */
export function ConnectionErrorScreen() {
  const { t } = useStrings();
  const account = useAccount();
  const navigate = useNavigate();
  return (
    <main className="status-screen">
      <ScreenReady />
      <StatusCard
        icon="wifi_off"
        title={t("authinitializationerrorConnectionError")}
        text={t("authinitializationerrorWeCouldnTLoadSignInPlease")}
        actions={
          <>
            <Button variant="primary" icon="refresh" onClick={() => void account.retryAuthInitialization()} autoFocus>
              {t("tryAgain")}
            </Button>
            <Button variant="ghost" onClick={() => navigate(addresses.welcome())}>
              {t("authBackToLanding")}
            </Button>
          </>
        }
      />
    </main>
  );
}

/** The account exists but its profile could not be loaded. */
export function ProfileErrorScreen() {
  const { t } = useStrings();
  const account = useAccount();
  const [retrying, setRetrying] = useState(false);
  const retry = async () => {
    setRetrying(true);
    try {
      await account.reloadProfile();
    } catch {
      // The account service keeps the error; this screen stays.
    } finally {
      setRetrying(false);
    }
  };
  return (
    <main className="status-screen">
      <ScreenReady />
      <StatusCard
        icon="cloud_off"
        title={t("authinitializationerrorConnectionError")}
        text={t("profileloaderrorWeCouldnTLoadYourProfilePlease")}
        actions={
          <Button variant="primary" icon="refresh" onClick={() => void retry()} disabled={retrying} autoFocus>
            {retrying ? t("statusConnecting") : t("tryAgain")}
          </Button>
        }
      />
    </main>
  );
}
