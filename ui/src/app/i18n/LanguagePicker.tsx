// Language pickers: the full one lists every language's own name in registry
// order; the compact one shows the selected language's badge.
import * as Select from "@radix-ui/react-select";
import { useLanguage } from "./LanguageContext";
import { getLanguageRecord, isLanguageCode, LANGUAGE_RECORDS, type LanguageCode } from "./languages";
import { useStrings } from "./StringsContext";
import "./languagePicker.css";

export interface LanguagePickerProps {
  /** The language shown as chosen; the selected interface language when absent. */
  value?: LanguageCode;
  /** Called with the chosen code; selects the interface language when absent. */
  onChange?: (code: LanguageCode) => void;
  /** Accessible name; the "Language" text when absent. */
  label?: string;
  className?: string;
  disabled?: boolean;
}

function Picker({ compact, value, onChange, label, className, disabled }: LanguagePickerProps & { compact: boolean }) {
  const { languageCode, setSelectedLanguage } = useLanguage();
  const { t } = useStrings();
  const current = getLanguageRecord(value ?? languageCode);
  const choose = (code: string) => {
    if (!isLanguageCode(code)) return;
    if (onChange) onChange(code);
    else void setSelectedLanguage(code);
  };
  return (
    <Select.Root value={current.code} onValueChange={choose} disabled={disabled}>
      <Select.Trigger
        className={["language-picker", compact ? "language-picker--compact" : "", className ?? ""].join(" ").trim()}
        aria-label={label ?? t("languageLabel")}
      >
        <Select.Value>
          <span lang={current.documentLanguage}>{compact ? current.badge : current.nativeName}</span>
        </Select.Value>
        <Select.Icon className="language-picker__icon" aria-hidden>
          <span className="material-symbols-sharp">expand_more</span>
        </Select.Icon>
      </Select.Trigger>
      <Select.Portal>
        <Select.Content className="language-picker__content" position="popper" sideOffset={4}>
          <Select.Viewport>
            {LANGUAGE_RECORDS.map((record) => (
              <Select.Item key={record.code} value={record.code} className="language-picker__item">
                {compact && (
                  <span className="language-picker__badge" aria-hidden>
                    {record.badge}
                  </span>
                )}
                <Select.ItemText>
                  <span lang={record.documentLanguage}>{record.nativeName}</span>
                </Select.ItemText>
              </Select.Item>
            ))}
          </Select.Viewport>
        </Select.Content>
      </Select.Portal>
    </Select.Root>
  );
}

/** Every language by its own name, in registry order (onboarding, profile editor). */
export function LanguagePicker(props: LanguagePickerProps) {
  return <Picker {...props} compact={false} />;
}

/** The selected language's badge; the list shows badge and own name. */
export function CompactLanguagePicker(props: LanguagePickerProps) {
  return <Picker {...props} compact />;
}
