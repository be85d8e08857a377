// The frame of one step: heading, optional sub-line, the step's body and its
// action row at the bottom, with the step's message above the actions.
import type { ReactNode } from "react";

export function StepLayout({
  title,
  subtitle,
  children,
  actions,
  message,
  className,
}: {
  title: ReactNode;
  subtitle?: ReactNode;
  children?: ReactNode;
  actions?: ReactNode;
  message?: string | null;
  className?: string;
}) {
  return (
    <section className={`onboarding-step${className ? ` ${className}` : ""}`}>
      <div className="onboarding-step-body">
        <h1 className="onboarding-title" tabIndex={-1}>
          {title}
        </h1>
        {subtitle && <p className="onboarding-subtitle">{subtitle}</p>}
        {children}
      </div>
      {(actions || message) && (
        <div className="onboarding-actions">
          {message && (
            <p className="onboarding-message" role="alert">
              {message}
            </p>
          )}
          {actions}
        </div>
      )}
    </section>
  );
}
