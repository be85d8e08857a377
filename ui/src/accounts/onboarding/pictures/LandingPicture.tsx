// The landing step's picture: a phone on a desk showing a Thai lesson
// (ภาษาไทย, "the Thai language"), a greeting bubble (สวัสดี, "hello"), the
// Lomaru bubble, a book of letters and a glass of Thai tea. Decorative; no
// props. Colours follow the theme through pictures.css.
import "./pictures.css";
import { LogoBubble } from "./LogoBubble";

export function LandingPicture() {
  return (
    <svg className="onboarding-svg-picture landing-picture" viewBox="0 0 360 280" aria-hidden="true" focusable="false">
      {/* backdrop */}
      <circle className="pic-backdrop" cx="180" cy="148" r="124" />
      <circle className="pic-ring" cx="180" cy="148" r="104" />

      {/* desk */}
      <rect className="pic-desk" x="22" y="252" width="316" height="12" rx="6" />

      {/* book of letters, lying on the desk */}
      <g transform="translate(34 214)">
        <rect className="pic-book-back" x="0" y="20" width="92" height="18" rx="4" />
        <rect className="pic-book-pages" x="6" y="14" width="84" height="10" rx="3" />
        <rect className="pic-book-cover" x="0" y="4" width="92" height="14" rx="4" />
        <text className="pic-thai pic-book-letters" x="46" y="15.5" textAnchor="middle">
          ก ข ค ง
        </text>
      </g>

      {/* a glass of Thai tea with a straw */}
      <g transform="translate(268 190)">
        <path className="pic-straw" d="M30 -2 L22 30" />
        <path className="pic-glass" d="M4 10h44l-5 52a6 6 0 0 1-6 5H15a6 6 0 0 1-6-5z" />
        <path className="pic-tea" d="M7 28h38l-3.4 33.5a4 4 0 0 1-4 3.5H14.4a4 4 0 0 1-4-3.5z" />
        <path className="pic-milk" d="M7 28h38l-0.8 8c-6 3-12-2-18 0s-12 2-18-1z" />
      </g>

      {/* phone */}
      <g transform="translate(112 34) rotate(-5 68 112)">
        <rect className="pic-phone" x="0" y="0" width="136" height="222" rx="22" />
        <rect className="pic-screen" x="7" y="7" width="122" height="208" rx="16" />
        <rect className="pic-phone" x="50" y="12" width="36" height="7" rx="3.5" />
        {/* lesson progress */}
        <rect className="pic-track" x="20" y="30" width="96" height="6" rx="3" />
        <rect className="pic-accent" x="20" y="30" width="58" height="6" rx="3" />
        {/* the word card */}
        <rect className="pic-card" x="18" y="46" width="100" height="78" rx="12" />
        <text className="pic-thai pic-word" x="68" y="88" textAnchor="middle">
          ภาษาไทย
        </text>
        <rect className="pic-muted-line" x="42" y="102" width="52" height="5" rx="2.5" />
        {/* answers: one chosen */}
        <rect className="pic-answer pic-answer-chosen" x="18" y="134" width="100" height="24" rx="8" />
        <circle className="pic-accent" cx="106" cy="146" r="6" />
        <path className="pic-check" d="M103 146l2.2 2.2 4-4.4" />
        <rect className="pic-answer-line-chosen" x="28" y="143" width="50" height="6" rx="3" />
        <rect className="pic-answer" x="18" y="164" width="100" height="24" rx="8" />
        <rect className="pic-muted-line" x="28" y="173" width="40" height="6" rx="3" />
        <rect className="pic-button" x="18" y="194" width="100" height="14" rx="7" />
      </g>

      {/* hello bubble */}
      <g transform="translate(22 72)">
        <path className="pic-bubble" d="M14 0h72a14 14 0 0 1 14 14v22a14 14 0 0 1-14 14H60l-14 14v-14H14A14 14 0 0 1 0 36V14A14 14 0 0 1 14 0z" />
        <text className="pic-thai pic-hello" x="50" y="32" textAnchor="middle">
          สวัสดี
        </text>
      </g>

      {/* the Lomaru bubble */}
      <LogoBubble x={250} y={30} size={84} tilt={8} className="pic-float" />

      {/* sparkles */}
      <path className="pic-sparkle" d="M84 36l3 8 8 3-8 3-3 8-3-8-8-3 8-3z" />
      <path className="pic-sparkle pic-sparkle-soft" d="M300 140l2 5 5 2-5 2-2 5-2-5-5-2 5-2z" />
      <path className="pic-sparkle pic-sparkle-soft" d="M52 168l2 5 5 2-5 2-2 5-2-5-5-2 5-2z" />
    </svg>
  );
}
