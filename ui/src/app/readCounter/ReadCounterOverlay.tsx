// Developer overlay in the lower right corner: the document reads of this run
// and the five busiest read scopes, refreshed every second, with buttons to
// reset the counter and to hide the overlay. The frame mounts it for
// developer accounts and hides it through the "lomaru-hide-firestore-counter" setting.
import { useCallback, useEffect, useState } from "react";
import { useStrings } from "@/app/i18n";
import { Button } from "@/components/Button";
import { coreReadStats, topScopes, type ReadStats, type ReadStatsSource } from "./readCounter";
import "./readCounter.css";

export interface ReadCounterOverlayProps {
  /** Hides the overlay (the frame sets the local setting). */
  onHide: () => void;
  source?: ReadStatsSource;
  refreshMs?: number;
}

const EMPTY: ReadStats = { totalReads: 0, readsByScope: {} };

export function ReadCounterOverlay({ onHide, source = coreReadStats, refreshMs = 1000 }: ReadCounterOverlayProps) {
  const { t } = useStrings();
  const [stats, setStats] = useState<ReadStats>(EMPTY);

  const refresh = useCallback(async () => {
    try {
      setStats(await source.readStats());
    } catch {
      // A missed refresh is shown by the next one.
    }
  }, [source]);

  useEffect(() => {
    let live = true;
    const tick = () => {
      void source.readStats().then(
        (next) => live && setStats(next),
        () => {},
      );
    };
    tick();
    const timer = setInterval(tick, refreshMs);
    return () => {
      live = false;
      clearInterval(timer);
    };
  }, [source, refreshMs]);

  const reset = async () => {
    try {
      await source.resetReads();
    } finally {
      await refresh();
    }
  };

  const format = new Intl.NumberFormat(document.documentElement.lang || undefined);
  return (
    <aside className="read-counter" aria-label={t("firestorereadcounterFirestoreReads")}>
      <div className="read-counter-total">
        <span>{t("firestorereadcounterFirestoreReads")}</span>
        <strong data-testid="read-counter-total">{format.format(stats.totalReads)}</strong>
      </div>
      <ol className="read-counter-scopes">
        {topScopes(stats.readsByScope).map(([scope, reads]) => (
          <li key={scope}>
            <span className="read-counter-scope">{scope}</span>
            <span>{format.format(reads)}</span>
          </li>
        ))}
      </ol>
      <div className="read-counter-actions">
        <Button variant="ghost" onClick={() => void reset()}>
          {t("firestorereadcounterReset")}
        </Button>
        <Button variant="ghost" onClick={onHide}>
          {t("firestorereadcounterHideCounter")}
        </Button>
      </div>
    </aside>
  );
}
