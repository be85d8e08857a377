// The notification step's picture: a ringing bell over a study reminder
// (ได้เวลาเรียนภาษาไทย, "time to study Thai") from Lomaru. Decorative; no
// props. Colours follow the theme through pictures.css.
import "./pictures.css";
import { LogoBubble } from "./LogoBubble";

export function NotificationPicture() {
  return (
    <svg className="onboarding-svg-picture notification-picture" viewBox="0 0 360 260" aria-hidden="true" focusable="false">
      <circle className="pic-backdrop" cx="180" cy="112" r="100" />
      <circle className="pic-ring" cx="180" cy="112" r="82" />

      {/* the bell, swinging from its top */}
      <g className="pic-bell" transform="translate(180 30)">
        <g className="pic-bell-swing">
          <circle className="pic-accent" cx="0" cy="4" r="8" />
          <path className="pic-bell-body" d="M0 8c-30 0-46 22-46 52v30l-12 16h116l-12-16V60C46 30 30 8 0 8z" />
          <path className="pic-bell-shine" d="M-30 62c0-20 10-34 24-38" />
          <rect className="pic-bell-rim" x="-60" y="100" width="120" height="12" rx="6" />
          <circle className="pic-bell-clapper" cx="0" cy="122" r="11" />
        </g>
        {/* ringing marks */}
        <g className="pic-ringing">
          <path d="M-74 30c-10 10-14 22-12 36" />
          <path d="M-90 18c-14 16-19 34-16 54" />
          <path d="M74 30c10 10 14 22 12 36" />
          <path d="M90 18c14 16 19 34 16 54" />
        </g>
        <circle className="pic-badge" cx="40" cy="22" r="14" />
        <text className="pic-badge-text" x="40" y="27.5" textAnchor="middle">
          1
        </text>
      </g>

      {/* the reminder card */}
      <g transform="translate(40 168)">
        <rect className="pic-notice-shadow" x="6" y="10" width="268" height="70" rx="18" />
        <rect className="pic-notice" x="0" y="0" width="280" height="74" rx="18" />
        <rect className="pic-notice-icon" x="14" y="15" width="44" height="44" rx="12" />
        <LogoBubble x={17} y={18} size={38} />
        <text className="pic-thai pic-notice-title" x="72" y="38">
          ได้เวลาเรียนภาษาไทย
        </text>
        <rect className="pic-muted-line" x="72" y="49" width="150" height="6" rx="3" />
        <rect className="pic-muted-line pic-muted-line-soft" x="232" y="49" width="30" height="6" rx="3" />
      </g>

      <path className="pic-sparkle" d="M64 60l3 8 8 3-8 3-3 8-3-8-8-3 8-3z" />
      <path className="pic-sparkle pic-sparkle-soft" d="M300 88l2 5 5 2-5 2-2 5-2-5-5-2 5-2z" />
    </svg>
  );
}
