import { defineConfig } from "vitest/config";
import react from "@vitejs/plugin-react";
import { fileURLToPath } from "node:url";
import { scriptFontsPlugin } from "./src/app/i18n/scriptFonts";
import { iconFontPlugin } from "./src/app/theme/iconFont";

export default defineConfig({
  plugins: [react(), scriptFontsPlugin(), iconFontPlugin()],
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
