import { defineConfig } from "vitest/config";
import type { Plugin } from "vite";
import react from "@vitejs/plugin-react";
import { fileURLToPath } from "node:url";
import { scriptFontsPlugin } from "./src/app/i18n/scriptFonts";
import { iconFontPlugin } from "./src/app/theme/iconFont";

const ENTRY_SCRIPT = /<script type="module" crossorigin src="([^"]+)"><\/script>\s*/;
const MODULE_PRELOAD = /<link rel="modulepreload" crossorigin href="([^"]+)">\s*/g;

/**
 * The start document paints its splash before the interface's script starts:
 * the built entry script and its module preloads are added once the first
 * frame is drawn (or after 200 ms, for a window that draws no frame yet), so
 * neither the first paint nor the document's load waits for the interface's
 * script. The style sheets stay in the head, ready before the first screen.
 */
function startAfterFirstPaint(): Plugin {
  return {
    name: "lomaru-start-after-first-paint",
    apply: "build",
    transformIndexHtml: {
      order: "post",
      handler(html) {
        const entry = html.match(ENTRY_SCRIPT)?.[1];
        if (!entry) throw new Error("index.html: the built entry script was not found");
        const preloads = [...html.matchAll(MODULE_PRELOAD)].map((match) => match[1]);
        const loader = `<script>
      (function () {
        var started = false;
        function start() {
          if (started) return;
          started = true;
          ${JSON.stringify(preloads)}.forEach(function (href) {
            var link = document.createElement("link");
            link.rel = "modulepreload";
            link.crossOrigin = "";
            link.href = href;
            document.head.appendChild(link);
          });
          var script = document.createElement("script");
          script.type = "module";
          script.crossOrigin = "";
          script.src = ${JSON.stringify(entry)};
          document.head.appendChild(script);
        }
        requestAnimationFrame(function () { setTimeout(start, 0); });
        setTimeout(start, 200);
      })();
    </script>
  `;
        return html.replace(ENTRY_SCRIPT, "").replace(MODULE_PRELOAD, "").replace("</body>", `${loader}</body>`);
      },
    },
  };
}

export default defineConfig({
  plugins: [react(), scriptFontsPlugin(), iconFontPlugin(), startAfterFirstPaint()],
  resolve: { alias: { "@": fileURLToPath(new URL("./src", import.meta.url)) } },
  build: {
    target: "es2022",
    sourcemap: false,
    assetsInlineLimit: 0,
    chunkSizeWarningLimit: 1500,
  },
  test: {
    environment: "jsdom",
    include: ["src/**/*.test.{ts,tsx}"],
  },
});
