// The profile editor: names in Latin and Thai script, the interface language,
// the learner's story, and deleting the account.
import { useEffect, useState } from "react";
import { useAccount } from "@/app/account/AccountProvider";
import { LanguagePicker, useStrings } from "@/app/i18n";
import { Button, ConfirmDialog, Dialog, Field } from "@/components";
import { deleteAccount, deleteFailureKey, initialThaiNames, MAX_NAME_LENGTH, profileChanges, updateProfile, type NameFields } from "./profileActions";
import "./profile.css";

export interface EditProfileModalProps {
  open: boolean;
  onClose(): void;
}

function fieldsOf(profile: Record<string, unknown>): NameFields {
  const text = (key: string) => (typeof profile[key] === "string" ? (profile[key] as string) : "");
  const thai = initialThaiNames(profile);
  return {
    firstName: text("firstName"),
    lastName: text("lastName"),
    thaiFirstName: thai.first,
    thaiLastName: thai.last,
    story: text("learnerPersonalContext"),
  };
}

export function EditProfileModal({ open, onClose }: EditProfileModalProps) {
  const { t } = useStrings();
  const account = useAccount();
  const profile = (account.userProfile ?? {}) as Record<string, unknown>;
  const [fields, setFields] = useState<NameFields>(() => fieldsOf(profile));
  const [saving, setSaving] = useState(false);
  const [deleting, setDeleting] = useState(false);
  const [confirming, setConfirming] = useState(false);
  const [message, setMessage] = useState<string | null>(null);

  useEffect(() => {
    if (open) {
      setFields(fieldsOf((account.userProfile ?? {}) as Record<string, unknown>));
      setMessage(null);
    }
    // Only when the editor opens (not on the profile's updates): typing must not be replaced.
  }, [open]);

  const hasStory = typeof profile.learnerPersonalContext === "string" && profile.learnerPersonalContext.trim() !== "";
  const locked = saving || deleting;

  async function save() {
    if (locked) return;
    const changes = profileChanges(profile, fields);
    if (!changes) {
      onClose();
      return;
    }
    if ([fields.firstName, fields.lastName, fields.thaiFirstName, fields.thaiLastName].some((name) => name.trim().length > MAX_NAME_LENGTH)) {
      setMessage(t("editprofileNameTooLong"));
      return;
    }
    setSaving(true);
    setMessage(null);
    try {
      await updateProfile(changes);
      onClose();
    } catch (error) {
      console.error("Error updating profile: ", error);
      setMessage(t("editprofileFailedToSaveProfilePleaseTryAgain"));
    } finally {
      setSaving(false);
    }
  }

  async function removeAccount() {
    if (deleting) return;
    setDeleting(true);
    setMessage(null);
    try {
      await deleteAccount();
      setConfirming(false);
      onClose();
    } catch (error) {
      setConfirming(false);
      setMessage(t(deleteFailureKey(error)));
    } finally {
      setDeleting(false);
    }
  }

  const field = (key: keyof NameFields, label: string, placeholder?: string, lang?: string) => (
    <Field
      label={label}
      name={key}
      lang={lang}
      value={fields[key]}
      placeholder={placeholder}
      maxLength={MAX_NAME_LENGTH * 2}
      onChange={(event) => setFields({ ...fields, [key]: event.target.value })}
    />
  );

  return (
    <Dialog
      open={open}
      onOpenChange={(next) => !next && !locked && onClose()}
      title={t("authProfileTitle")}
      closeLabel={t("editprofileCloseProfileEditor")}
      footer={
        <>
          <Button variant="ghost" onClick={() => setConfirming(true)} disabled={locked}>
            {t("deleteAccount")}
          </Button>
          <Button variant="primary" onClick={() => void save()} disabled={locked}>
            {t("saveLabel")}
          </Button>
        </>
      }
    >
      <div className="profile-form">
        {field("firstName", t("authFirstNameLabel"), t("authFirstNamePlaceholder"))}
        {field("lastName", t("authLastNameLabel"), t("authLastNamePlaceholder"))}
        {field("thaiFirstName", t("authThaiFirstNameLabel"), t("authThaiFirstNamePlaceholder"), "th")}
        {field("thaiLastName", t("authThaiLastNameLabel"), t("authThaiLastNamePlaceholder"), "th")}
        <LanguagePicker disabled={locked} />
        <Field
          multiline
          label={hasStory ? t("editYourStory") : t("addYourStory")}
          hint={t("yourStoryDesc")}
          name="story"
          rows={5}
          value={fields.story}
          placeholder={t("learnerContextPlaceholder")}
          onChange={(event) => setFields({ ...fields, story: event.target.value })}
        />
        {message && (
          <p className="profile-notice" role="alert">
            {message}
          </p>
        )}
      </div>
      <ConfirmDialog
        open={confirming}
        onOpenChange={(next) => !deleting && setConfirming(next)}
        title={t("deleteAccount")}
        message={t("confirmDeleteAccount")}
        confirmLabel={t("editprofileConfirmDeleteAccount")}
        cancelLabel={t("editprofileKeepAccount")}
        onConfirm={() => void removeAccount()}
        busy={deleting}
      />
    </Dialog>
  );
}
