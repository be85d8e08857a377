// A labelled text input or text area, with an optional hint and error text:
// the label names the control, the hint and the error describe it, and an
// error marks it invalid. Anything else (name, value, autoComplete) goes to
// the control as it is.
import { useId, type InputHTMLAttributes, type ReactNode, type TextareaHTMLAttributes } from "react";

interface FieldFrame {
  label: ReactNode;
  /** A line under the label that says what to enter. */
  hint?: ReactNode;
  /** What is wrong with the value; the control is marked invalid while it is shown. */
  error?: ReactNode;
  /** The label is only read out (for a field whose placeholder shows what it is). */
  hideLabel?: boolean;
  /** Beside the control, inside the field: a show-password toggle, say. */
  accessory?: ReactNode;
  /** The class of the field's frame. */
  className?: string;
}

type InputField = FieldFrame & { multiline?: false } & Omit<InputHTMLAttributes<HTMLInputElement>, "className">;
type TextAreaField = FieldFrame & { multiline: true } & Omit<TextareaHTMLAttributes<HTMLTextAreaElement>, "className">;
export type FieldProps = InputField | TextAreaField;

export function Field(props: FieldProps) {
  const { label, hint, error, hideLabel, accessory, className, multiline, id: givenId, ...control } = props;
  const ownId = useId();
  const id = givenId ?? ownId;
  const hintId = hint ? `${id}-hint` : undefined;
  const errorId = error ? `${id}-error` : undefined;
  const described = [control["aria-describedby"], hintId, errorId].filter(Boolean).join(" ") || undefined;
  const shared = { id, className: "field-control", "aria-invalid": error ? true : undefined, "aria-describedby": described };
  const input = multiline ? (
    <textarea {...(control as TextareaHTMLAttributes<HTMLTextAreaElement>)} {...shared} />
  ) : (
    <input {...(control as InputHTMLAttributes<HTMLInputElement>)} {...shared} />
  );
  return (
    <div className={`field${className ? ` ${className}` : ""}`}>
      <label htmlFor={id} className={hideLabel ? "visually-hidden" : "field-label"}>
        {label}
      </label>
      {hint && (
        <small id={hintId} className="field-hint">
          {hint}
        </small>
      )}
      {error && (
        <p id={errorId} className="field-error">
          {error}
        </p>
      )}
      {accessory ? (
        <span className="field-row">
          {input}
          {accessory}
        </span>
      ) : (
        input
      )}
    </div>
  );
}
