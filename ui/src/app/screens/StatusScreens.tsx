// The two error screens of the signed-in route guard.
import { useState } from "react";
import { useNavigate } from "react-router";
import { useStrings } from "@/app/i18n";
import { useAccount } from "@/app/account/AccountProvider";
import { addresses } from "@/app/routing/addresses";
import { Button } from "@/components/Button";
import { Icon } from "@/components/Icon";
import { ScreenReady } from "./ScreenReady";

/** Authentication failed to start. */
export function ConnectionErrorScreen() {
  const { t } = useStrings();
  const account = useAccount();
  const navigate = useNavigate();
  return (
    <main className="status-screen">
      <ScreenReady />
      <div className="status-card">
        <div className="status-badge">
          <Icon name="wifi_off" size={36} />
        </div>
        <h1 className="status-title">{t("authinitializationerrorConnectionError")}</h1>
        <p className="status-message">{t("authinitializationerrorWeCouldnTLoadSignInPlease")}</p>
        <div className="status-actions">
          <Button variant="primary" icon="refresh" onClick={() => void account.retryAuthInitialization()} autoFocus>
            {t("tryAgain")}
          </Button>
          <Button variant="ghost" onClick={() => navigate(addresses.welcome())}>
            {t("authBackToLanding")}
          </Button>
        </div>
      </div>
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
      <div className="status-card">
        <div className="status-badge">
          <Icon name="cloud_off" size={36} />
        </div>
        <h1 className="status-title">{t("authinitializationerrorConnectionError")}</h1>
        <p className="status-message">{t("profileloaderrorWeCouldnTLoadYourProfilePlease")}</p>
        <div className="status-actions">
          <Button variant="primary" icon="refresh" onClick={() => void retry()} disabled={retrying} autoFocus>
            {retrying ? t("statusConnecting") : t("tryAgain")}
          </Button>
        </div>
      </div>
    </main>
  );
}
