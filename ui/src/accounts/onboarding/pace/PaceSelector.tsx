// The pace ruler of onboarding: drag it, tap it, turn the wheel over it or use
// the keyboard (an invisible range control) to choose how fast to learn.
//
// Props:
//   options             the pace table, in ruler order (plan.paceOptions → options)
//   recommended         the recommended code (its tick is the tallest), or null
//   value               the selected code
//   noTimeframe         true while "no timeframe" is marked (the ruler dims)
//   onChange(code)      a code was chosen (also while the ruler moves)
//   onNoTimeframeChange(marked)  the no-timeframe link was used, or the ruler was touched while it was marked
import {
  useCallback,
  useEffect,
  useId,
  useLayoutEffect,
  useMemo,
  useRef,
  useState,
  type ChangeEvent,
  type PointerEvent as ReactPointerEvent,
} from "react";
import { getLanguageRecord, useStrings } from "@/app/i18n";
import {
  clampPosition,
  dragPosition,
  formatPace,
  glideDuration,
  glidePosition,
  indexOfCode,
  initialPaceCode,
  nearestIndex,
  PIXELS_PER_CODE,
  rulerTicks,
  shortPaceLabel,
  TAP_SLOP_PX,
  tappedIndex,
  WHEEL_SETTLE_MS,
  wheelStep,
  type PaceOption,
  type TickKind,
} from "./paceRuler";
import "./pace.css";

export type { PaceOption };

export interface PaceSelectorProps {
  options: readonly PaceOption[];
  recommended: string | null;
  value: string;
  noTimeframe: boolean;
  onChange(code: string): void;
  onNoTimeframeChange(marked: boolean): void;
}

const TICK_HEIGHT: Record<TickKind, number> = { recommended: 56, high: 40, medium: 28, short: 14 };
const TICK_AREA = 60;
/** A release this long after the last movement counts as a still pointer. */
const STILL_AFTER_MS = 80;

interface Drag {
  pointerId: number;
  startX: number;
  startPosition: number;
  moved: number;
  lastX: number;
  lastTime: number;
  /** Pointer speed in pixels per millisecond, positive towards later codes. */
  speed: number;
}

function prefersReducedMotion(): boolean {
  return typeof window.matchMedia === "function" && window.matchMedia("(prefers-reduced-motion: reduce)").matches;
}

export function PaceSelector({ options, recommended, value, noTimeframe, onChange, onNoTimeframeChange }: PaceSelectorProps) {
  const { t, languageCode } = useStrings();
  const locale = getLanguageRecord(languageCode).intlLocale;
  const count = options.length;
  const selectedIndex = Math.max(0, indexOfCode(options, initialPaceCode(options, value, null)));

  const [position, setPositionState] = useState(selectedIndex);
  const positionRef = useRef(position);
  const setPosition = useCallback((next: number) => {
    positionRef.current = next;
    setPositionState(next);
  }, []);

  const rulerRef = useRef<HTMLDivElement>(null);
  const inputRef = useRef<HTMLInputElement>(null);
  const drag = useRef<Drag | null>(null);
  const frame = useRef(0);
  const wheelTimer = useRef<ReturnType<typeof setTimeout> | undefined>(undefined);
  const moving = useRef(false);

  // The latest props, for handlers that outlive a render.
  const latest = useRef({ options, value, noTimeframe, onChange, onNoTimeframeChange });
  useLayoutEffect(() => {
    latest.current = { options, value, noTimeframe, onChange, onNoTimeframeChange };
  });

  /** Reports the code at an index when it differs from the selected one. */
  const choose = useCallback((index: number) => {
    const { options: table, value: selected, onChange: report } = latest.current;
    const code = table[index]?.code;
    if (code !== undefined && code !== selected) report(code);
  }, []);

  /** Touching the ruler clears the no-timeframe mark. */
  const touch = useCallback(() => {
    if (latest.current.noTimeframe) latest.current.onNoTimeframeChange(false);
  }, []);

  const stopMotion = useCallback(() => {
    cancelAnimationFrame(frame.current);
    clearTimeout(wheelTimer.current);
    moving.current = false;
  }, []);

  const glideTo = useCallback(
    (target: number, durationMs: number) => {
      cancelAnimationFrame(frame.current);
      const from = positionRef.current;
      choose(target);
      if (durationMs <= 0 || from === target || prefersReducedMotion()) {
        setPosition(target);
        moving.current = false;
        return;
      }
      moving.current = true;
      const start = performance.now();
      const step = (now: number) => {
        const elapsed = now - start;
        setPosition(glidePosition(from, target, elapsed, durationMs));
        if (elapsed < durationMs) frame.current = requestAnimationFrame(step);
        else moving.current = false;
      };
      frame.current = requestAnimationFrame(step);
    },
    [choose, setPosition],
  );

  // A value chosen elsewhere (or the first one) moves the ruler while it rests.
  useEffect(() => {
    if (moving.current || drag.current) return;
    if (nearestIndex(positionRef.current, count) !== selectedIndex) setPosition(selectedIndex);
  }, [selectedIndex, count, setPosition]);

  useEffect(() => stopMotion, [stopMotion]);

  // The wheel listener must be able to keep the page from scrolling, so it is not passive.
  useEffect(() => {
    const ruler = rulerRef.current;
    if (!ruler) return;
    const onWheel = (event: WheelEvent) => {
      const step = wheelStep(event.deltaX, event.deltaY, event.deltaMode);
      if (step === 0) return;
      event.preventDefault();
      touch();
      cancelAnimationFrame(frame.current);
      moving.current = true;
      const next = clampPosition(positionRef.current + step, latest.current.options.length);
      setPosition(next);
      choose(nearestIndex(next, latest.current.options.length));
      clearTimeout(wheelTimer.current);
      wheelTimer.current = setTimeout(() => {
        const target = nearestIndex(positionRef.current, latest.current.options.length);
        glideTo(target, glideDuration((target - positionRef.current) * PIXELS_PER_CODE));
      }, WHEEL_SETTLE_MS);
    };
    ruler.addEventListener("wheel", onWheel, { passive: false });
    return () => ruler.removeEventListener("wheel", onWheel);
  }, [choose, glideTo, setPosition, touch]);

  const onPointerDown = (event: ReactPointerEvent<HTMLDivElement>) => {
    if (event.pointerType === "mouse" && event.button !== 0) return;
    stopMotion();
    touch();
    event.currentTarget.setPointerCapture?.(event.pointerId);
    inputRef.current?.focus({ preventScroll: true });
    drag.current = {
      pointerId: event.pointerId,
      startX: event.clientX,
      startPosition: positionRef.current,
      moved: 0,
      lastX: event.clientX,
      lastTime: event.timeStamp,
      speed: 0,
    };
  };

  const onPointerMove = (event: ReactPointerEvent<HTMLDivElement>) => {
    const current = drag.current;
    if (!current || current.pointerId !== event.pointerId) return;
    current.moved = Math.max(current.moved, Math.abs(event.clientX - current.startX));
    const elapsed = event.timeStamp - current.lastTime;
    if (elapsed > 0) {
      const instant = (current.lastX - event.clientX) / elapsed;
      current.speed = current.speed * 0.3 + instant * 0.7;
    }
    current.lastX = event.clientX;
    current.lastTime = event.timeStamp;
    if (current.moved < TAP_SLOP_PX) return;
    const next = dragPosition(current.startPosition, current.startX, event.clientX, count);
    setPosition(next);
    choose(nearestIndex(next, count));
  };

  const endDrag = (event: ReactPointerEvent<HTMLDivElement>, cancelled: boolean) => {
    const current = drag.current;
    if (!current || current.pointerId !== event.pointerId) return;
    drag.current = null;
    if (!cancelled && current.moved < TAP_SLOP_PX) {
      // A tap: the code under the pointer, at once.
      const rect = event.currentTarget.getBoundingClientRect();
      const index = tappedIndex(current.startPosition, event.clientX - (rect.left + rect.width / 2), count);
      glideTo(index, 0);
      return;
    }
    const from = positionRef.current;
    const target = nearestIndex(from, count);
    const still = event.timeStamp - current.lastTime > STILL_AFTER_MS;
    const towards = still ? 0 : current.speed * Math.sign(target - from);
    glideTo(target, glideDuration((target - from) * PIXELS_PER_CODE, towards));
  };

  const onRangeChange = (event: ChangeEvent<HTMLInputElement>) => {
    const index = Number(event.target.value);
    if (!Number.isInteger(index)) return;
    stopMotion();
    touch();
    glideTo(index, glideDuration((index - positionRef.current) * PIXELS_PER_CODE));
  };

  const ticks = useMemo(() => rulerTicks(options, recommended), [options, recommended]);
  const recommendedIndex = indexOfCode(options, recommended);
  const shownIndex = nearestIndex(position, count);
  const shown = options[shownIndex];
  const monthsText = (months: string) => t("onboardingV2PaceMonths", { months });
  const shownText = shown ? formatPace(shown, locale, monthsText) : "";
  const infoId = useId();
  const width = Math.max(0, count - 1) * PIXELS_PER_CODE;

  if (count === 0) return null;

  return (
    <div className="pace-selector" data-no-timeframe={noTimeframe || undefined}>
      <div className="pace-value" aria-hidden="true">
        <span className="pace-value-text">{shownText}</span>
      </div>

      <div
        ref={rulerRef}
        className="pace-ruler"
        onPointerDown={onPointerDown}
        onPointerMove={onPointerMove}
        onPointerUp={(event) => endDrag(event, false)}
        onPointerCancel={(event) => endDrag(event, true)}
      >
        <input
          ref={inputRef}
          className="pace-range"
          type="range"
          min={0}
          max={count - 1}
          step={1}
          value={shownIndex}
          aria-label={t("onboardingV2PaceTitle")}
          aria-valuetext={shownText}
          aria-describedby={recommendedIndex >= 0 ? infoId : undefined}
          onChange={onRangeChange}
        />
        <div className="pace-ruler-track" style={{ transform: `translateX(${-position * PIXELS_PER_CODE}px)` }} aria-hidden="true">
          {recommendedIndex >= 0 && (
            <span className="pace-ruler-recommended" style={{ left: recommendedIndex * PIXELS_PER_CODE }}>
              {t("onboardingV2PaceRecommended")}
            </span>
          )}
          <svg className="pace-ruler-ticks" width={width + 2} height={TICK_AREA} viewBox={`-1 0 ${width + 2} ${TICK_AREA}`}>
            {ticks.map((tick) => {
              const x = tick.at * PIXELS_PER_CODE;
              const height = TICK_HEIGHT[tick.kind];
              return (
                <line
                  key={tick.at}
                  className={`pace-tick pace-tick-${tick.kind}`}
                  x1={x}
                  x2={x}
                  y1={TICK_AREA - height}
                  y2={TICK_AREA}
                />
              );
            })}
          </svg>
          {options.map((option, index) =>
            option.tick === "high" || index === recommendedIndex ? (
              <span
                key={option.code}
                className="pace-ruler-label"
                data-selected={index === shownIndex || undefined}
                style={{ left: index * PIXELS_PER_CODE }}
              >
                {shortPaceLabel(option, locale)}
              </span>
            ) : null,
          )}
        </div>
        <span className="pace-ruler-needle" aria-hidden="true" />
      </div>

      {recommendedIndex >= 0 && (
        <p id={infoId} className="pace-info">
          {t("onboardingV2PaceRecommendationInfo")}
        </p>
      )}

      <button
        type="button"
        className="pace-no-timeframe"
        aria-pressed={noTimeframe}
        onClick={() => onNoTimeframeChange(!noTimeframe)}
      >
        {t("onboardingV2PaceNoTimeframe")}
      </button>
    </div>
  );
}
