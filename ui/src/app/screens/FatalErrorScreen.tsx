import { Icon } from "@/components/Icon";
import { ScreenReady } from "./ScreenReady";

export interface FatalErrorTexts {
  title: string;
  message: string;
  reload: string;
}

/** Replaces the whole interface after a failure while building a screen. */
export function FatalErrorScreen({ texts }: { texts: FatalErrorTexts }) {
  return (
    <main className="status-screen" role="alert">
      <ScreenReady />
      <div className="status-card">
        <div className="status-badge status-badge-danger">
          <Icon name="sentiment_dissatisfied" size={36} />
        </div>
        <h1 className="status-title">{texts.title}</h1>
        <p className="status-message">{texts.message}</p>
        <div className="status-actions">
          {/* Plain elements only: this screen must draw even when the shared components fail. */}
          <button type="button" className="button button-primary" onClick={() => window.location.reload()} autoFocus>
            <Icon name="refresh" size={20} />
            <span className="button-label">{texts.reload}</span>
          </button>
        </div>
      </div>
    </main>
  );
}
