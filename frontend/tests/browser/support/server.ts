// Serves the built interface (dist/) on 127.0.0.1 at a free port, the way the
// shell does: a path that names no file is answered with index.html.
import { createServer, type Server } from "node:http";
import { readFile } from "node:fs/promises";
import { extname, join, normalize } from "node:path";
import { fileURLToPath } from "node:url";

export const distDir = fileURLToPath(new URL("../../../dist/", import.meta.url));

const types: Record<string, string> = {
  ".html": "text/html",
  ".js": "text/javascript",
  ".css": "text/css",
  ".png": "image/png",
  ".svg": "image/svg+xml",
  ".wasm": "application/wasm",
  ".json": "application/json",
  ".webmanifest": "text/html",
};

export interface DistServer {
  origin: string;
  close(): Promise<void>;
}

async function fileFor(urlPath: string): Promise<{ body: Buffer; type: string }> {
  const decoded = decodeURIComponent(urlPath.split("?")[0]);
  const relative = normalize(decoded).replace(/^(\.\.[/\\])+/, "").replace(/^[/\\]+/, "");
  try {
    const body = await readFile(join(distDir, relative));
    return { body, type: types[extname(relative)] ?? "text/html" };
  } catch {
    return { body: await readFile(join(distDir, "index.html")), type: "text/html" };
  }
}

export async function serveDist(): Promise<DistServer> {
  const server: Server = createServer((req, res) => {
    fileFor(req.url ?? "/").then(
      ({ body, type }) => {
        res.writeHead(200, { "content-type": type, "cache-control": "no-store" });
        res.end(body);
      },
      () => {
        res.writeHead(500);
        res.end();
      },
    );
  });
  return listenOnLoopback(server);
}

/** Starts `server` on a free port of 127.0.0.1: its origin, and how to stop it. */
export async function listenOnLoopback(server: Server): Promise<DistServer> {
  await new Promise<void>((resolve) => server.listen(0, "127.0.0.1", resolve));
  const address = server.address();
  if (address === null || typeof address === "string") throw new Error("server has no port");
  return {
    origin: `http://127.0.0.1:${address.port}`,
    close: () => new Promise((resolve) => server.close(() => resolve())),
  };
}
