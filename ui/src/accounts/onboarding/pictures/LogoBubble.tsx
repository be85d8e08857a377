// The Lomaru mark inside a picture: ko kai (ก) in a speech bubble, drawn in
// the theme's accent. Props: x, y (top-left corner), size (width in picture
// units), tilt (degrees) and className.
export function LogoBubble({
  x,
  y,
  size,
  tilt = 0,
  className = "",
}: {
  x: number;
  y: number;
  size: number;
  tilt?: number;
  className?: string;
}) {
  const scale = size / 192;
  return (
    <g className={`picture-logo ${className}`} transform={`translate(${x} ${y}) rotate(${tilt} ${size / 2} ${size / 2}) scale(${scale})`}>
      <path
        className="picture-logo-bubble"
        d="M40 20h112a24 24 0 0 1 24 24v84a24 24 0 0 1-24 24H92l-30 24v-24H40a24 24 0 0 1-24-24V44a24 24 0 0 1 24-24z"
      />
      <g className="picture-logo-glyph" strokeWidth={14} strokeLinecap="round" strokeLinejoin="round" fill="none">
        <path d="M66 128V84q0-32 32-32t32 32v44" />
        <path d="M66 84l-12-8" />
      </g>
    </g>
  );
}
