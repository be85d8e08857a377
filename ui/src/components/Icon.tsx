// An icon from the embedded Material Symbols Sharp font. Decorative: the
// text beside it (or the control's label) says what it means. Write icon
// names out whole in the sources ("expand_more"): the build keeps only the
// icons it finds named there, so a name pieced together at run time is missing.
export function Icon({ name, size = 24, className }: { name: string; size?: number; className?: string }) {
  return (
    <span className={`icon material-symbols-sharp${className ? ` ${className}` : ""}`} style={{ fontSize: size }} aria-hidden="true">
      {name}
    </span>
  );
}
