// Shared building blocks of every screen.
export { Button, IconButton, type ButtonProps, type ButtonVariant } from "./Button";
export { ConfirmDialog, type ConfirmDialogProps } from "./ConfirmDialog";
export { Dialog, type DialogProps } from "./Dialog";
export { Icon } from "./Icon";
export { SwitchRow, type SwitchRowProps } from "./Switch";
import "./components.css";
