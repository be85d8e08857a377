// An icon from the embedded Material Symbols Sharp font. Decorative: the
// text beside it (or the control's label) says what it means.
export function Icon({ name, size = 24, className }: { name: string; size?: number; className?: string }) {
  return (
    <span className={`icon material-symbols-sharp${className ? ` ${className}` : ""}`} style={{ fontSize: size }} aria-hidden="true">
      {name}
    </span>
  );
}
