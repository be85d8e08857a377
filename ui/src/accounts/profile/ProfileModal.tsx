// A learner's profile: one's own (avatar choice, photo upload and removal,
// statistics, data export) or another learner's public profile.
import { useRef, useState } from "react";
import { useAccount } from "@/app/account/AccountProvider";
import { useAccountSnapshot, type ProfileView } from "@/app/account/accountCore";
import { useStrings } from "@/app/i18n";
import type { PublicProfileView } from "@/bridge/generated/commands";
import { useCommand, type RequestState } from "@/bridge/useCommand";
import { Button, Dialog } from "@/components";
import {
  avatarFileFault,
  chooseAvatar,
  downloadUserData,
  removeCustomAvatar,
  uploadAvatar,
  uploadFailureKey,
} from "./profileActions";
import "./profile.css";

export interface ProfileModalProps {
  uid: string;
  open: boolean;
  onClose(): void;
  /** Closes the viewer and opens the prize area. */
  onOpenPrizes?(): void;
}

type Loaded = { view: ProfileView } | "loading" | "failed" | "missing";

const profileFailed = (error: unknown) => console.error("Failed to load profile:", error);

function publicProfile(read: RequestState<PublicProfileView | null>): Loaded {
  if (read.loading || (read.data === undefined && read.error === null)) return "loading";
  if (read.error !== null) return "failed";
  return read.data ? { view: read.data.view } : "missing";
}

export function ProfileModal({ uid, open, onClose, onOpenPrizes }: ProfileModalProps) {
  const { t } = useStrings();
  const account = useAccount();
  const snapshot = useAccountSnapshot();
  const own = account.user?.uid === uid;
  // Another learner's public profile is read each time the viewer opens.
  const other = useCommand(open && !own ? "profile.getPublic" : null, { uid }, { onError: profileFailed });

  const loaded: Loaded = own ? (snapshot?.profileView ? { view: snapshot.profileView } : "loading") : publicProfile(other);
  const name = typeof loaded === "object" ? loaded.view.firstName || t("learnerFallbackName") : "";

  return (
    <Dialog open={open} onOpenChange={(next) => !next && onClose()} title={name || t("profileLoading")} closeLabel={t("profileClose")}>
      {loaded === "loading" && <p role="status">{t("profileLoading")}</p>}
      {(loaded === "failed" || loaded === "missing") && (
        <div className="profile-failed">
          <p role="alert">{t("profileLoadFailed")}</p>
          <Button onClick={onClose}>{t("profileClose")}</Button>
        </div>
      )}
      {typeof loaded === "object" && (
        <div className="profile-body">
          <ProfileHeader view={loaded.view} name={name} />
          {own ? (
            <OwnProfile view={loaded.view} onOpenPrizes={onOpenPrizes} onClose={onClose} />
          ) : (
            <dl className="profile-stats">
              <div>
                <dt>{t("weeklyLabel")}</dt>
                <dd>{loaded.view.weeklyPoints}</dd>
              </div>
            </dl>
          )}
        </div>
      )}
    </Dialog>
  );
}

function ProfileHeader({ view, name }: { view: ProfileView; name: string }) {
  const { t } = useStrings();
  return (
    <header className="profile-header">
      <img
        className="profile-avatar"
        src={view.avatarUrl}
        alt={t("profileAvatarValue", { name })}
        width={96}
        height={96}
        onError={(event) => {
          if (event.currentTarget.src !== new URL(view.fallbackAvatarUrl, location.href).href) event.currentTarget.src = view.fallbackAvatarUrl;
        }}
      />
      <div>
        <p className="profile-name">{name}</p>
        <p className="profile-thai-name" lang="th">
          {view.thaiName ?? t("noThaiName")}
        </p>
      </div>
    </header>
  );
}

function OwnProfile({ view, onOpenPrizes, onClose }: { view: ProfileView; onOpenPrizes?(): void; onClose(): void }) {
  const { t } = useStrings();
  const [choosing, setChoosing] = useState(false);
  const [busy, setBusy] = useState<null | "upload" | "remove" | "choose" | "export">(null);
  const [notice, setNotice] = useState<string | null>(null);
  const fileInput = useRef<HTMLInputElement>(null);

  async function run(kind: NonNullable<typeof busy>, operation: () => Promise<unknown>, failure: (error: unknown) => string) {
    if (busy) return;
    setBusy(kind);
    setNotice(null);
    try {
      await operation();
    } catch (error) {
      console.error(error);
      setNotice(t(failure(error)));
    } finally {
      setBusy(null);
    }
  }

  function onFile(file: File | undefined) {
    if (fileInput.current) fileInput.current.value = "";
    if (!file) return;
    const fault = avatarFileFault(file);
    if (fault) {
      setNotice(t(fault));
      return;
    }
    void run("upload", () => uploadAvatar(file), uploadFailureKey);
  }

  return (
    <>
      <section className="profile-avatars">
        <Button variant="ghost" icon={choosing ? "expand_less" : "expand_more"} onClick={() => setChoosing(!choosing)} aria-expanded={choosing}>
          {t("changeAvatar")}
        </Button>
        {choosing && (
          <div role="group" aria-label={t("avatarOptionsLabel")} className="profile-avatar-grid">
            {view.avatarChoices.map((choice) => (
              <button
                key={choice.source}
                type="button"
                className={`profile-avatar-choice${choice.current ? " is-current" : ""}`}
                aria-pressed={choice.current}
                disabled={busy !== null}
                onClick={() => void run("choose", () => chooseAvatar(choice.source), () => "errorAvatarChangeFailed")}
              >
                <img src={choice.url} alt="" width={56} height={56} />
                {choice.kind !== "default" && (
                  <span className="profile-avatar-tag">{choice.kind === "custom" ? t("customAvatar") : t("googleAvatar")}</span>
                )}
              </button>
            ))}
          </div>
        )}
        <div className="profile-photo-actions">
          <input
            ref={fileInput}
            type="file"
            accept="image/png,image/jpeg,image/webp,image/gif"
            hidden
            aria-label={t("uploadCustomAvatar")}
            data-testid="avatar-file"
            onChange={(event) => onFile(event.target.files?.[0])}
          />
          <Button icon="upload" disabled={busy !== null} onClick={() => fileInput.current?.click()}>
            {busy === "upload" ? t("uploadingAvatar") : t("uploadCustomAvatar")}
          </Button>
          {view.hasCustomPhoto && (
            <Button variant="ghost" disabled={busy !== null} onClick={() => void run("remove", removeCustomAvatar, () => "profilePhotoDeleteFailed")}>
              {busy === "remove" ? t("removingAvatar") : t("removeCustomAvatar")}
            </Button>
          )}
        </div>
        {notice && (
          <p className="profile-notice" role="alert">
            {notice}
          </p>
        )}
      </section>
      <dl className="profile-stats">
        <div>
          <dt>{t("streakLabel")}</dt>
          <dd>{view.currentStreak}</dd>
        </div>
        <div>
          <dt>{t("weeklyLabel")}</dt>
          <dd>{view.weeklyPoints}</dd>
        </div>
        <div>
          <dt>{t("lifetimeLabel")}</dt>
          <dd>{view.totalPoints}</dd>
        </div>
      </dl>
      <section className="profile-box">
        <h3>{t("riskRewardTools")}</h3>
        <p>{t("profileRiskAndRewardControlsNowLiveIn")}</p>
        <Button
          onClick={() => {
            onClose();
            onOpenPrizes?.();
          }}
        >
          {t("profileOpenZudaGamesTools")}
        </Button>
      </section>
      <section className="profile-box">
        <p>{t("exportMyDataDesc")}</p>
        <Button
          icon="download"
          disabled={busy !== null}
          onClick={() =>
            void run(
              "export",
              async () => {
                if (!(await downloadUserData())) throw new Error("export failed");
              },
              () => "profileExportFailed",
            )
          }
        >
          {busy === "export" ? t("exportingData") : t("exportMyData")}
        </Button>
      </section>
    </>
  );
}
