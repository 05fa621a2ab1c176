// A tiny static server for the built page on 127.0.0.1 and an ephemeral port.
// It answers like the launcher's asset table: unknown paths get index.html,
// and every document carries the strict content policy the page must live with.
import { createServer } from "node:http";
import { readFile } from "node:fs/promises";
import { extname, join, normalize } from "node:path";

const CONTENT_TYPES = {
  ".html": "text/html",
  ".js": "text/javascript",
  ".css": "text/css",
  ".svg": "image/svg+xml",
  ".png": "image/png",
  ".woff2": "font/woff2",
};

export const CONTENT_POLICY =
  "default-src 'self'; script-src 'self'; style-src 'self'; img-src 'self' https: data:; font-src 'self'; connect-src 'self'; object-src 'none'; base-uri 'none'";

async function readAsset(root, urlPath) {
  const relative = normalize(decodeURIComponent(urlPath)).replace(/^([/\\])+/, "") || "index.html";
  if (relative.startsWith("..")) return null;
  try {
    return { body: await readFile(join(root, relative)), type: extname(relative) };
  } catch {
    return null;
  }
}

export async function serveFolder(root) {
  const server = createServer(async (request, response) => {
    const path = new URL(request.url ?? "/", "http://127.0.0.1").pathname;
    const asset = (await readAsset(root, path)) ?? (await readAsset(root, "/index.html"));
    response.writeHead(200, {
      "content-type": CONTENT_TYPES[asset.type] ?? "application/octet-stream",
      "content-security-policy": CONTENT_POLICY,
      "cache-control": "no-store",
    });
    response.end(asset.body);
  });
  await new Promise((resolve) => server.listen(0, "127.0.0.1", resolve));
  const { port } = server.address();
  return { url: `http://127.0.0.1:${port}`, close: () => new Promise((resolve) => server.close(resolve)) };
}
