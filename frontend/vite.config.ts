import { defineConfig, type Plugin } from "vite";
import react from "@vitejs/plugin-react";
import tailwindcss from "@tailwindcss/vite";
import { runtimeIntoReactChunk } from "./build-plugins/runtimeIntoReactChunk.ts";

// The App Store id is an operator's value given to the build; without one the
// page carries no "apple-itunes-app" element (an invented id would advertise
// somebody else's app).
function appStoreMeta(appStoreId: string | undefined): Plugin {
  return {
    name: "qiro-app-store-meta",
    transformIndexHtml(html) {
      if (!appStoreId || !/^\d+$/.test(appStoreId)) return html;
      return html.replace(
        /(<link rel="apple-touch-icon"[^>]*>)/,
        `$1\n    <meta name="apple-itunes-app" content="app-id=${appStoreId}" />`,
      );
    },
  };
}

// The entry imports two library chunks statically and the page preloads
// exactly those: React with its element runtime, and the DOM renderer with
// its scheduler. Everything else is loaded on demand.
const libraryChunks = [
  { name: "jsx-runtime", test: /[\\/]node_modules[\\/]react[\\/]/ },
  { name: "react-dom", test: /[\\/]node_modules[\\/](react-dom|scheduler)[\\/]/ },
];

export default defineConfig({
  plugins: [
    react(),
    tailwindcss(),
    appStoreMeta(process.env.QIRO_APP_STORE_ID),
    runtimeIntoReactChunk("rolldown-runtime", "jsx-runtime"),
  ],
  server: { port: 5173, strictPort: true },
  build: {
    outDir: "dist",
    emptyOutDir: true,
    modulePreload: { polyfill: true },
    rolldownOptions: {
      output: {
        codeSplitting: { groups: libraryChunks },
      },
    },
  },
});
