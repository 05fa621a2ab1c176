import { defineConfig } from "vitest/config";
import type { Plugin } from "vite";
import preact from "@preact/preset-vite";

// The policy the built page runs under: no inline or remote script or style.
// A page built with VITE_LK_LOOPBACK_IMAGES=1 also admits images from the
// loopback address (the demo server), as the launcher's development builds
// do; the default page admits none.
function policyText(loopbackImages: boolean): string {
  return [
    "default-src 'self'",
    "script-src 'self'",
    "style-src 'self'",
    "img-src 'self' https: data:" + (loopbackImages ? " http://127.0.0.1:*" : ""),
    "font-src 'self'",
    "connect-src 'self'",
    "object-src 'none'",
    "base-uri 'none'",
    "form-action 'none'",
  ].join("; ");
}

function contentPolicy(): Plugin {
  let loopbackImages = false;
  return {
    name: "lk-content-policy",
    apply: "build",
    configResolved(config) {
      loopbackImages = config.env.VITE_LK_LOOPBACK_IMAGES === "1";
    },
    // Right after the charset, so the policy covers every resource the document loads.
    transformIndexHtml(html) {
      const charset = '<meta charset="UTF-8" />';
      if (!html.includes(charset)) throw new Error("index.html lost its charset declaration");
      return html.replace(
        charset,
        `${charset}\n    <meta http-equiv="Content-Security-Policy" content="${policyText(loopbackImages)}" />`,
      );
    },
  };
}

// One HTML document, one module script and one style sheet: the shell embeds
// the output folder as it is and serves it under a strict content policy.
export default defineConfig({
  plugins: [preact(), contentPolicy()],
  build: {
    outDir: "dist",
    assetsDir: "assets",
    cssCodeSplit: false,
    modulePreload: { polyfill: false },
    assetsInlineLimit: 0,
    rollupOptions: { output: { inlineDynamicImports: true } },
  },
  test: {
    include: ["tests/**/*.test.ts"],
    environment: "node",
  },
});
