// The plan-building animation of onboarding: a ring and a percentage counting
// up to 100 along eased key points, and four check lines that turn done as it
// passes 24, 52, 82 and 100.
//
// Props:
//   onDone()   called once, 8700 ms after the animation appeared
import { useEffect, useRef, useState } from "react";
import { getLanguageRecord, useStrings } from "@/app/i18n";
import { Icon } from "@/components";
import { BUILDING_CHECKS, BUILDING_DONE_MS, BUILDING_KEY_POINTS, buildingPercent, checksDone } from "./buildingProgress";
import "./building.css";

export interface BuildingProgressProps {
  onDone(): void;
}

const RING_RADIUS = 52;
const RING_LENGTH = 2 * Math.PI * RING_RADIUS;
const LAST_KEY_MS = BUILDING_KEY_POINTS[BUILDING_KEY_POINTS.length - 1]![0];

export function BuildingProgress({ onDone }: BuildingProgressProps) {
  const { t, languageCode } = useStrings();
  const locale = getLanguageRecord(languageCode).intlLocale;
  const [percent, setPercent] = useState(0);

  const latestOnDone = useRef(onDone);
  useEffect(() => {
    latestOnDone.current = onDone;
  });

  useEffect(() => {
    const start = performance.now();
    let frame = requestAnimationFrame(function tick(now) {
      const elapsed = now - start;
      setPercent(buildingPercent(elapsed));
      if (elapsed < LAST_KEY_MS) frame = requestAnimationFrame(tick);
    });
    const timer = setTimeout(() => latestOnDone.current(), BUILDING_DONE_MS);
    return () => {
      cancelAnimationFrame(frame);
      clearTimeout(timer);
    };
  }, []);

  const done = checksDone(percent);
  const whole = Math.floor(percent);
  const percentText = new Intl.NumberFormat(locale, { style: "percent", maximumFractionDigits: 0 }).format(whole / 100);

  return (
    <div className="building-progress">
      <div
        className="building-ring"
        role="progressbar"
        aria-label={t("onboardingV2BuildingTitle")}
        aria-valuemin={0}
        aria-valuemax={100}
        aria-valuenow={whole}
        aria-valuetext={percentText}
      >
        <svg viewBox="0 0 128 128" aria-hidden="true" focusable="false">
          <circle className="building-ring-track" cx="64" cy="64" r={RING_RADIUS} />
          <circle
            className="building-ring-fill"
            cx="64"
            cy="64"
            r={RING_RADIUS}
            strokeDasharray={RING_LENGTH}
            strokeDashoffset={RING_LENGTH * (1 - percent / 100)}
          />
        </svg>
        <span className="building-percent" aria-hidden="true">
          {percentText}
        </span>
      </div>

      <ul className="building-checks">
        {BUILDING_CHECKS.map((threshold, index) => {
          const state = index < done ? "done" : index === done ? "active" : "waiting";
          return (
            <li key={threshold} className="building-check" data-state={state}>
              <span className="building-check-mark" aria-hidden="true">
                {state === "done" ? <Icon name="check" size={18} /> : null}
              </span>
              <span className="building-check-text">{t(`onboardingV2BuildingCheck${index + 1}`)}</span>
            </li>
          );
        })}
      </ul>
    </div>
  );
}
