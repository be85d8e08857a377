// The splash: the logo on the background, exactly as the start document draws it.
export function SplashScreen() {
  return (
    <div className="splash-screen" aria-busy="true">
      <img src="/splash-logo.png" alt="" width={192} height={192} />
    </div>
  );
}
