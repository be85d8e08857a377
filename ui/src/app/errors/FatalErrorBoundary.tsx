// A failure while building a screen replaces the interface with the fatal
// error screen; a failed module load starts the recovery instead (and shows
// the screen only when no reload is allowed).
import { Component, type ErrorInfo, type ReactNode } from "react";
import { isModuleLoadFailure, recoverFromModuleLoadFailure } from "./moduleLoadRecovery";
import { FatalErrorScreen, type FatalErrorTexts } from "@/app/screens/FatalErrorScreen";

interface Props {
  children: ReactNode;
  /** Texts of the screen; the built-in English ones when the strings are not there yet. */
  texts: FatalErrorTexts | (() => FatalErrorTexts);
}

interface State {
  error: unknown;
  recovering: boolean;
}

export class FatalErrorBoundary extends Component<Props, State> {
  override state: State = { error: null, recovering: false };

  static getDerivedStateFromError(error: unknown): Partial<State> {
    return { error: error ?? new Error("Unknown failure"), recovering: isModuleLoadFailure(error) };
  }

  override componentDidCatch(error: unknown, info: ErrorInfo) {
    console.error("The interface failed:", error, info.componentStack);
    if (isModuleLoadFailure(error)) {
      void recoverFromModuleLoadFailure().then((reloading) => {
        if (!reloading) this.setState({ recovering: false });
      });
    }
  }

  override render() {
    if (this.state.error === null) return this.props.children;
    if (this.state.recovering) return <div className="loading-page" />;
    const texts = typeof this.props.texts === "function" ? this.props.texts() : this.props.texts;
    return <FatalErrorScreen texts={texts} />;
  }
}
