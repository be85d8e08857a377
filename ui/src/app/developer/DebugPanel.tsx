// The developer "Debug" button and its panel of runtime state.
import { useLocation } from "react-router";
import { useStrings } from "@/app/i18n";
import { useAccount } from "@/app/account/AccountProvider";
import { useAppShell } from "@/app/shell/AppShell";
import { localSettings } from "@/app/settings/localSettings";
import { SettingsKeys } from "@/app/settings/keys";
import { isDesktopHost } from "@/app/desktopShell";
import { Button, IconButton } from "@/components/Button";
import { useDeveloperSettings } from "./DeveloperSettingsProvider";

export function DebugOverlay() {
  const { t } = useStrings();
  const developer = useDeveloperSettings();
  const account = useAccount();
  const shell = useAppShell();
  const location = useLocation();
  if (!developer.isDevUser || !developer.debugEnabled) return null;

  const yesNo = (value: boolean) => String(value);
  const rows: [string, string][] = [
    [t("globaloverlayhostPlatform"), isDesktopHost() ? "desktop" : "browser"],
    [t("globaloverlayhostPath"), location.pathname + location.search],
    [t("globaloverlayhostAuthloading"), yesNo(account.loading)],
    [t("globaloverlayhostAuthhint"), yesNo(account.authHint)],
    [t("globaloverlayhostAuthiniterror"), yesNo(account.authInitError)],
    [t("globaloverlayhostHasopenedappbefore"), yesNo(localSettings.readFlag(SettingsKeys.hasOpenedApp))],
    [
      t("globaloverlayhostUser"),
      account.user ? t("globaloverlayhostValue", { value: account.user.uid.slice(0, 8) }) : t("globaloverlayhostNull"),
    ],
    [t("globaloverlayhostProfile"), account.userProfile ? t("globaloverlayhostLoaded") : t("globaloverlayhostNone")],
    [t("globaloverlayhostProfileloaderror"), yesNo(account.profileLoadError)],
    [t("globaloverlayhostOnline"), yesNo(shell.isOnline)],
  ];

  return (
    <div className="debug-overlay">
      {developer.debugOpen ? (
        <section className="debug-panel" aria-label={t("globaloverlayhostDebug")}>
          <header className="debug-panel-header">
            <strong>{t("globaloverlayhostDebug")}</strong>
            <IconButton icon="close" label={t("close")} onClick={() => developer.setDebugOpen(false)} />
          </header>
          <dl className="debug-panel-rows">
            {rows.map(([label, value]) => (
              <div key={label} className="debug-panel-row">
                <dt>{label}</dt>
                <dd>{value}</dd>
              </div>
            ))}
          </dl>
          <Button variant="secondary" onClick={developer.toggleDebug}>
            {t("globaloverlayhostDisable")}
          </Button>
        </section>
      ) : (
        <Button variant="secondary" icon="bug_report" className="debug-button" onClick={() => developer.setDebugOpen(true)}>
          {t("globaloverlayhostDebug")}
        </Button>
      )}
    </div>
  );
}
