// The offline notice: opened by requireOnline() while the machine is offline,
// closed on dismissal or when the machine comes online.
import { useStrings } from "@/app/i18n";
import { Button } from "@/components/Button";
import { Dialog } from "@/components/Dialog";
import { Icon } from "@/components/Icon";
import { useAppShell } from "./AppShell";

export function OfflineNotice() {
  const { t } = useStrings();
  const shell = useAppShell();
  return (
    <Dialog
      open={shell.isOfflineModalOpen}
      onOpenChange={(open) => !open && shell.dismissOfflineModal()}
      title={t("offlineIndicatorTitle")}
      closeLabel={t("close")}
      className="offline-notice"
      footer={
        <Button variant="primary" onClick={shell.dismissOfflineModal} data-autofocus>
          {t("offlineIndicatorDismiss")}
        </Button>
      }
    >
      <div className="offline-notice-body">
        <span className="offline-notice-icon">
          <Icon name="wifi_off" size={28} />
        </span>
        <p>{t("offlineIndicatorMessage")}</p>
      </div>
    </Dialog>
  );
}
