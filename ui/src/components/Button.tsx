import { forwardRef, type ButtonHTMLAttributes } from "react";
import { Icon } from "./Icon";

export type ButtonVariant = "primary" | "secondary" | "ghost";

export interface ButtonProps extends ButtonHTMLAttributes<HTMLButtonElement> {
  variant?: ButtonVariant;
  icon?: string;
  /** Wide in narrow layouts and dialogs' action rows. */
  block?: boolean;
}

export const Button = forwardRef<HTMLButtonElement, ButtonProps>(function Button(
  { variant = "secondary", icon, block, className, children, type = "button", ...rest },
  ref,
) {
  const classes = ["button", `button-${variant}`, block ? "button-block" : "", className ?? ""].filter(Boolean).join(" ");
  return (
    <button ref={ref} type={type} className={classes} {...rest}>
      {icon && <Icon name={icon} size={20} />}
      {children !== undefined && <span className="button-label">{children}</span>}
    </button>
  );
});

/** A round button that shows only an icon; `label` is its accessible name. */
export const IconButton = forwardRef<HTMLButtonElement, Omit<ButtonProps, "children" | "icon"> & { icon: string; label: string }>(
  function IconButton({ icon, label, className, type = "button", ...rest }, ref) {
    return (
      <button ref={ref} type={type} className={`icon-button${className ? ` ${className}` : ""}`} aria-label={label} title={label} {...rest}>
        <Icon name={icon} size={22} />
      </button>
    );
  },
);
