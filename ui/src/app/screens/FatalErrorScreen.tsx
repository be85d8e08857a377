import { Icon } from "@/components/Icon";
import { StatusCard } from "@/components/StatusCard";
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
      {/* Plain markup only (StatusCard and Icon are): this screen must draw even when the other shared components fail. */}
      <StatusCard
        icon="sentiment_dissatisfied"
        tone="danger"
        title={texts.title}
        text={texts.message}
        actions={
          <button type="button" className="button button-primary" onClick={() => window.location.reload()} autoFocus>
            <Icon name="refresh" size={20} />
            <span className="button-label">{texts.reload}</span>
          </button>
        }
      />
    </main>
  );
}
