import { useEffect } from "react";
import { hideBootSplash } from "./bootSplash";

// The frame grows here: router, guards, theme and services.
export function App() {
  useEffect(() => hideBootSplash(), []);
  return (
    <main className="app-placeholder">
      <img src="/logo.svg" alt="" width={96} height={96} />
      <h1>Lomaru</h1>
    </main>
  );
}
