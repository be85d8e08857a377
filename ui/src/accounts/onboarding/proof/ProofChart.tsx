// The proof chart of onboarding: how learners at a speaking level progress in
// a traditional course and with Lomaru, as two lines that draw themselves in.
//
// Props:
//   speakingLevel   the speaking answer ("none", "beginner", "intermediate",
//                   "expert"); null or anything else reads as "none"
import { useId } from "react";
import { useStrings } from "@/app/i18n";
import {
  chartGeometry,
  firstPresentKey,
  PROOF_CHART_TABLES,
  proofChartKeys,
  proofChartLevel,
  valueRuns,
  type ChartBox,
  type Point,
} from "./proofChartData";
import "./proof.css";

export interface ProofChartProps {
  speakingLevel: string | null;
}

const BOX: ChartBox = { width: 360, height: 200, left: 14, right: 14, top: 44, bottom: 12 };
const GRID_LINES = [0, 0.25, 0.5, 0.75, 1];

/** A point's place as shares of the chart's width and height, for the texts laid over it. */
function share(point: Point): { left: string; top: string } {
  return { left: `${(point.x / BOX.width) * 100}%`, top: `${(point.y / BOX.height) * 100}%` };
}

/** Which way a label reaches from its point so it stays inside the chart. */
function reach(point: Point): "start" | "middle" | "end" {
  const across = point.x / BOX.width;
  return across < 0.22 ? "start" : across > 0.78 ? "end" : "middle";
}

export function ProofChart({ speakingLevel }: ProofChartProps) {
  const { t, strings } = useStrings();
  const level = proofChartLevel(speakingLevel);
  const table = PROOF_CHART_TABLES[level];
  const keys = proofChartKeys(level);
  const geometry = chartGeometry(table, BOX);
  // An id usable inside url(#…), whatever characters React puts in it.
  const gradientId = `proof-area${useId().replace(/[^\w-]/g, "")}`;
  const titleId = useId();

  const highlight = geometry.ambitious.points[table.highlight];
  const traditionalEnd = geometry.traditional.points[geometry.traditional.points.length - 1];
  const plotBottom = BOX.height - BOX.bottom;
  const plotHeight = plotBottom - BOX.top;
  // The end label sits under its point unless that is close to the bottom.
  const endAbove = traditionalEnd ? traditionalEnd.y > BOX.top + plotHeight * 0.72 : false;
  const subtitle = t(keys.subtitle);
  // The ambitious line's runs, closed down to the bottom of the plot.
  const ambitiousArea = valueRuns(table.points.map((point) => point.ambitious)).map((run, index) => {
    const first = geometry.ambitious.points[run[0]!]!;
    const last = geometry.ambitious.points[run[run.length - 1]!]!;
    return `${geometry.ambitious.paths[index]}L${last.x},${plotBottom}L${first.x},${plotBottom}Z`;
  });

  return (
    <figure className="proof-chart" aria-labelledby={titleId}>
      <div className="proof-chart-head">
        <p id={titleId} className="proof-chart-title">
          {t(firstPresentKey(strings, keys.title))}
        </p>
        {subtitle && <p className="proof-chart-subtitle">{subtitle}</p>}
      </div>

      {/* Keyed by level so a new level draws itself in again. */}
      <div key={level} className="proof-chart-plot" aria-hidden="true">
        <svg viewBox={`0 0 ${BOX.width} ${BOX.height}`} className="proof-chart-svg" focusable="false">
          <defs>
            <linearGradient id={gradientId} x1="0" y1="0" x2="0" y2="1">
              <stop offset="0" className="proof-chart-area-top" />
              <stop offset="1" className="proof-chart-area-bottom" />
            </linearGradient>
          </defs>
          {GRID_LINES.map((fraction) => {
            const y = BOX.top + plotHeight * fraction;
            return <line key={fraction} className="proof-chart-grid" x1={BOX.left} x2={BOX.width - BOX.right} y1={y} y2={y} />;
          })}
          {ambitiousArea.map((area, index) => (
            <path key={index} className="proof-chart-area" d={area} fill={`url(#${gradientId})`} />
          ))}
          {geometry.traditional.paths.map((path, index) => (
            <path key={index} className="proof-chart-line proof-chart-line-traditional" d={path} pathLength={1} />
          ))}
          {geometry.ambitious.paths.map((path, index) => (
            <path key={index} className="proof-chart-line proof-chart-line-ambitious" d={path} pathLength={1} />
          ))}
          {table.points.map((point, index) => {
            if (!point.labelKey) return null;
            const x = geometry.traditional.points[index]!.x;
            return <line key={index} className="proof-chart-guide" x1={x} x2={x} y1={BOX.top - 6} y2={plotBottom} />;
          })}
          {traditionalEnd && <circle className="proof-chart-dot proof-chart-dot-traditional" cx={traditionalEnd.x} cy={traditionalEnd.y} r={4} />}
          {highlight && (
            <>
              <circle className="proof-chart-halo" cx={highlight.x} cy={highlight.y} r={11} />
              <circle className="proof-chart-dot proof-chart-dot-ambitious" cx={highlight.x} cy={highlight.y} r={5.5} />
            </>
          )}
        </svg>

        {highlight && (
          <span className="proof-chart-callout" data-reach={reach(highlight)} style={share(highlight)}>
            {t(keys.highlight)}
          </span>
        )}
        {traditionalEnd && (
          <span
            className="proof-chart-end-label"
            data-above={endAbove || undefined}
            style={share(traditionalEnd)}
          >
            {t(keys.traditionalEnd)}
          </span>
        )}
      </div>

      <div className="proof-chart-months" aria-hidden="true">
        {table.points.map((point, index) =>
          point.labelKey ? (
            <span
              key={index}
              className="proof-chart-month"
              data-reach={reach(geometry.traditional.points[index]!)}
              style={{ left: share(geometry.traditional.points[index]!).left }}
            >
              {t(point.labelKey)}
            </span>
          ) : null,
        )}
      </div>

      <ul className="proof-chart-legend">
        <li className="proof-chart-legend-ambitious">{t(keys.ambitious)}</li>
        <li className="proof-chart-legend-traditional">{t(keys.traditionalEnd)}</li>
      </ul>

      <figcaption className="proof-chart-caption">{t(firstPresentKey(strings, keys.caption))}</figcaption>
    </figure>
  );
}
