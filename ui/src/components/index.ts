// Shared building blocks of every screen.
export { Button, IconButton, type ButtonProps, type ButtonVariant } from "./Button";
export { ConfirmDialog, type ConfirmDialogProps } from "./ConfirmDialog";
export { Dialog, type DialogProps } from "./Dialog";
export { Field, type FieldProps } from "./Field";
export { Icon } from "./Icon";
export { StatusCard, type StatusCardProps } from "./StatusCard";
export { SwitchRow, type SwitchRowProps } from "./Switch";
import "./components.css";
