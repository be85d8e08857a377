// A labelled on/off switch (Radix Switch): the whole row is the label.
import * as RadixSwitch from "@radix-ui/react-switch";
import { useId } from "react";

export interface SwitchRowProps {
  label: string;
  description?: string;
  checked: boolean;
  onCheckedChange(checked: boolean): void;
  disabled?: boolean;
}

export function SwitchRow({ label, description, checked, onCheckedChange, disabled }: SwitchRowProps) {
  const id = useId();
  return (
    <div className={`switch-row${disabled ? " is-disabled" : ""}`}>
      <label className="switch-row-text" htmlFor={id}>
        <span className="switch-row-label">{label}</span>
        {description && <span className="switch-row-description">{description}</span>}
      </label>
      <RadixSwitch.Root id={id} className="switch" checked={checked} onCheckedChange={onCheckedChange} disabled={disabled}>
        <RadixSwitch.Thumb className="switch-thumb" />
      </RadixSwitch.Root>
    </div>
  );
}
