// The Customize dialog: appearance, Thai script, preferences and, for
// developer accounts, the developer tools. Every choice is stored at once;
// "Done" only closes the dialog.
import { useEffect, useState } from "react";
import { useStrings } from "@/app/i18n";
import { useAccount } from "@/app/account/AccountProvider";
import { useDeveloperSettings } from "@/app/developer/DeveloperSettingsProvider";
import { useAppShell } from "@/app/shell/AppShell";
import { useTheme } from "@/app/theme/ThemeProvider";
import { THEME_COLORS, type ThemeColor } from "@/app/theme/themeColors";
import { localSettings } from "@/app/settings/localSettings";
import { SettingsKeys } from "@/app/settings/keys";
import { useSettingText } from "@/app/settings/useSettings";
import { useRequest } from "@/bridge/useCommand";
import { Button } from "@/components/Button";
import { ConfirmDialog } from "@/components/ConfirmDialog";
import { Dialog } from "@/components/Dialog";
import { Icon } from "@/components/Icon";
import { SwitchRow } from "@/components/Switch";
import { isThemeLocked, THEME_UNLOCK_PRICES, themeUnlockService } from "./themeUnlocks";
import { playSoundSample } from "./soundSample";
import "./customize.css";

const THAI_SAMPLE = "ภาษาไทย";

function Section({ title, children }: { title: string; children: React.ReactNode }) {
  return (
    <section className="customize-section">
      <h3 className="customize-section-title">{title}</h3>
      {children}
    </section>
  );
}

type UnlockMessage = { tone: "error" | "info"; text: string } | null;

export function CustomizeDialog() {
  const { t } = useStrings();
  const shell = useAppShell();
  const theme = useTheme();
  const account = useAccount();
  const developer = useDeveloperSettings();
  const soundMuted = useSettingText(SettingsKeys.soundMuted) === "true";
  const [unlocked, setUnlocked] = useState<string[]>(["orange"]);
  const [pendingUnlock, setPendingUnlock] = useState<ThemeColor | null>(null);
  const [unlocking, setUnlocking] = useState(false);
  const [message, setMessage] = useState<UnlockMessage>(null);
  const uid = account.user?.uid ?? null;

  // The learner's unlocked themes are read each time the dialog opens.
  useEffect(() => {
    if (!shell.isCustomizeOpen) return;
    setMessage(null);
    setUnlocked(["orange"]);
  }, [shell.isCustomizeOpen, uid]);
  useRequest(shell.isCustomizeOpen && uid ? () => themeUnlockService().getUnlockedThemes(uid) : null, [shell.isCustomizeOpen, uid], {
    onSuccess: (ids) => setUnlocked(ids.includes("orange") ? ids : ["orange", ...ids]),
    onError: (error) => console.warn("Could not read the unlocked themes:", error),
  });

  const chooseColor = (color: ThemeColor) => {
    setMessage(null);
    if (!isThemeLocked(color.id, unlocked)) {
      theme.setTheme(color.id);
      return;
    }
    if (uid) setPendingUnlock(color);
  };

  const confirmUnlock = async () => {
    if (!pendingUnlock || !uid) return;
    setUnlocking(true);
    try {
      const result = await themeUnlockService().purchaseTheme(uid, pendingUnlock.id);
      if (result.ok) {
        setUnlocked((ids) => [...ids, pendingUnlock.id]);
        theme.setTheme(pendingUnlock.id);
      } else if (result.code === "insufficient-points") {
        setMessage({ tone: "error", text: t("themecustomizerNeedWeeklyPoints", { required: result.required, available: result.available }) });
      } else if (result.code === "already-unlocked") {
        setUnlocked((ids) => [...ids, pendingUnlock.id]);
        setMessage({ tone: "info", text: t("themecustomizerThemeAlreadyUnlocked") });
      } else {
        setMessage({ tone: "error", text: t("actionFailed") });
      }
    } catch {
      setMessage({ tone: "error", text: t("actionFailed") });
    } finally {
      setUnlocking(false);
      setPendingUnlock(null);
    }
  };

  const setSound = (on: boolean) => {
    void localSettings.writeText(SettingsKeys.soundMuted, on ? "false" : "true");
    if (on) setTimeout(playSoundSample, 50);
  };

  return (
    <>
      <Dialog
        open={shell.isCustomizeOpen}
        onOpenChange={(open) => (open ? shell.openCustomize() : shell.closeCustomize())}
        title={t("themecustomizerCustomize")}
        closeLabel={t("themecustomizerCloseCustomizationSettings")}
        className="customize-dialog"
        footer={
          <Button variant="primary" onClick={shell.closeCustomize}>
            {t("themecustomizerSaveTheme")}
          </Button>
        }
      >
        <Section title={t("themecustomizerAppearance")}>
          <SwitchRow
            label={t("themecustomizerUseSystemTheme")}
            description={t("themecustomizerUseSystemThemeXb416b72")}
            checked={theme.themeMode === "system"}
            onCheckedChange={(on) => theme.setThemeMode(on ? "system" : "dark")}
          />
          <div className="mode-choices" role="group" aria-label={t("themecustomizerAppearance")}>
            {(["dark", "light"] as const).map((mode) => (
              <button
                key={mode}
                type="button"
                className={`choice mode-choice mode-choice-${mode}`}
                aria-pressed={theme.themeMode === mode}
                onClick={() => theme.setThemeMode(mode)}
              >
                <span className="mode-choice-preview" aria-hidden="true">
                  <span className="mode-choice-bar" />
                  <span className="mode-choice-bar short" />
                  <span className="mode-choice-dot" />
                </span>
                <span className="mode-choice-label">
                  <Icon name={mode === "dark" ? "dark_mode" : "light_mode"} size={20} />
                  {mode === "dark" ? t("themecustomizerDark") : t("themecustomizerLight")}
                </span>
              </button>
            ))}
          </div>

          <h4 className="customize-subtitle">{t("themecustomizerAccentColor")}</h4>
          <div className="accent-grid">
            {THEME_COLORS.map((color) => {
              const locked = isThemeLocked(color.id, unlocked);
              const selected = theme.currentTheme.id === color.id;
              return (
                <button
                  key={color.id}
                  type="button"
                  className={`choice accent-choice${locked ? " is-locked" : ""}`}
                  aria-pressed={selected}
                  data-theme-color={color.id}
                  disabled={locked && !uid}
                  onClick={() => chooseColor(color)}
                  style={{ "--swatch": color.value } as React.CSSProperties}
                >
                  <span className="accent-swatch" aria-hidden="true">
                    {selected && <Icon name="check" size={20} />}
                    {locked && <Icon name="lock" size={18} />}
                  </span>
                  <span className="accent-name">{t(color.nameKey)}</span>
                  {locked && <span className="visually-hidden">{t("themecustomizerUnlockValue", { name: t(color.nameKey) })}</span>}
                </button>
              );
            })}
          </div>
          {message && (
            <p className={`customize-message customize-message-${message.tone}`} role="status">
              <Icon name={message.tone === "error" ? "error" : "info"} size={20} />
              {message.text}
            </p>
          )}
        </Section>

        <Section title={t("thaiScript")}>
          <SwitchRow
            label={t("themecustomizerModernFont")}
            description={t("themecustomizerUseACleanerFontForThai")}
            checked={theme.isModernThai}
            onCheckedChange={theme.setModernThai}
          />
          <div className="thai-choices" role="group" aria-label={t("thaiScript")}>
            {([false, true] as const).map((modern) => (
              <button
                key={String(modern)}
                type="button"
                className={`choice thai-choice ${modern ? "thai-modern" : "thai-looped-sample"}`}
                aria-pressed={theme.isModernThai === modern}
                onClick={() => theme.setModernThai(modern)}
              >
                <span className="thai-choice-sample" lang="th">
                  {THAI_SAMPLE}
                </span>
                <span className="thai-choice-label">{modern ? t("themecustomizerModern") : t("themecustomizerLooped")}</span>
              </button>
            ))}
          </div>
        </Section>

        <Section title={t("themecustomizerPreferences")}>
          <SwitchRow
            label={t("themecustomizerSoundEffects")}
            description={t("themecustomizerDingsWhooshesFeedback")}
            checked={!soundMuted}
            onCheckedChange={setSound}
          />
          <SwitchRow
            label={t("themecustomizerNotifications")}
            description={t("themecustomizerNotAvailableOnThisDevice")}
            checked={false}
            onCheckedChange={() => {}}
            disabled
          />
        </Section>

        {developer.isDevUser && (
          <Section title={t("themecustomizerDevTools")}>
            <SwitchRow
              label={t("writingOfflineDeveloper")}
              description={t("writingOfflineDeveloperHint")}
              checked={developer.forceOfflineWriting}
              onCheckedChange={developer.toggleForceOfflineWriting}
            />
            <SwitchRow
              label={t("themecustomizerDebugOverlay")}
              description={t("themecustomizerShowRuntimeStateAndNavigationDetails")}
              checked={developer.debugEnabled}
              onCheckedChange={developer.toggleDebug}
            />
            <SwitchRow
              label={t("themecustomizerFirestoreCounter")}
              description={t("themecustomizerShowTheReadCounterOverlay")}
              checked={!developer.isFirestoreCounterHidden}
              onCheckedChange={developer.toggleFirestoreCounter}
            />
            <SwitchRow
              label={t("themecustomizerTrendLogReadback")}
              description={t("themecustomizerVerifyTrendInteractionLogsByReadingThem")}
              checked={developer.cultureInteractionDebugEnabled}
              onCheckedChange={developer.toggleCultureInteractionDebug}
            />
            <SwitchRow
              label={t("themecustomizerForceMobileLayout")}
              description={t("themecustomizerForceMobileLayoutXe9dbdb6")}
              checked={developer.forceMobileLayout}
              onCheckedChange={developer.toggleForceMobileLayout}
            />
          </Section>
        )}
      </Dialog>

      <ConfirmDialog
        open={pendingUnlock !== null}
        onOpenChange={(open) => !open && !unlocking && setPendingUnlock(null)}
        title={pendingUnlock ? t("themecustomizerUnlockValue", { name: t(pendingUnlock.nameKey) }) : ""}
        message={
          pendingUnlock
            ? t("themecustomizerSpendValueWeeklyPointsToUnlockThis", { cost: THEME_UNLOCK_PRICES[pendingUnlock.id] ?? 0 })
            : ""
        }
        confirmLabel={t("themecustomizerConfirmUnlockTheme")}
        cancelLabel={t("themecustomizerKeepBrowsing")}
        onConfirm={() => void confirmUnlock()}
        busy={unlocking}
      />
    </>
  );
}
