// A state in place of content (an error, something not there yet): a round
// icon badge or a picture, a title, a line of text and the actions that lead
// on. Plain markup only, so that the fatal-error screen can use it too.
import type { ReactNode } from "react";
import { Icon } from "./Icon";

export interface StatusCardProps {
  title: ReactNode;
  text?: ReactNode;
  /** A Material Symbols name, shown in a round badge. */
  icon?: string;
  /** "danger" for a failure of the program itself. */
  tone?: "accent" | "danger";
  /** Shown in place of the icon badge. */
  picture?: ReactNode;
  /** The buttons, first the one that leads on. */
  actions?: ReactNode;
}

export function StatusCard({ title, text, icon, tone = "accent", picture, actions }: StatusCardProps) {
  return (
    <div className="status-card">
      {picture ??
        (icon && (
          <div className={`status-badge${tone === "danger" ? " status-badge-danger" : ""}`}>
            <Icon name={icon} size={36} />
          </div>
        ))}
      <h1 className="status-title">{title}</h1>
      {text && <p className="status-message">{text}</p>}
      {actions && <div className="status-actions">{actions}</div>}
    </div>
  );
}
