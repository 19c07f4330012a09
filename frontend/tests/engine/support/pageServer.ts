// Serves the engine's test page on 127.0.0.1: the page, its script (bundled
// from page/main.ts), and the built engine under /engine/ with its proper
// types and under /engine-plain/ as text/plain.
import { createServer, type Server } from "node:http";
import { mkdtemp, readFile, rm } from "node:fs/promises";
import { tmpdir } from "node:os";
import { basename, join } from "node:path";
import { fileURLToPath } from "node:url";
import { rolldown } from "rolldown";
import { listenOnLoopback, type DistServer } from "../../browser/support/server";
import { engineDir, SCRIPT_FILE, WASM_FILE } from "./engine";

const PAGE = `<!doctype html><html><head><meta charset="utf-8"><title>engine</title></head>
<body><script type="module" src="/page.js"></script></body></html>`;

export type PageServer = DistServer;

async function bundlePage(): Promise<string> {
  const out = await mkdtemp(join(tmpdir(), "engine-page-"));
  const bundle = await rolldown({ input: fileURLToPath(new URL("../page/main.ts", import.meta.url)) });
  await bundle.write({ file: join(out, "page.js"), format: "esm" });
  await bundle.close();
  const script = await readFile(join(out, "page.js"), "utf8");
  await rm(out, { recursive: true, force: true });
  return script;
}

export async function servePage(): Promise<PageServer> {
  const script = await bundlePage();
  const engineFiles: Record<string, { body: Buffer; type: string }> = {
    [WASM_FILE]: { body: await readFile(join(engineDir, WASM_FILE)), type: "application/wasm" },
    [SCRIPT_FILE]: { body: await readFile(join(engineDir, SCRIPT_FILE)), type: "text/javascript" },
  };
  const server: Server = createServer((req, res) => {
    const path = (req.url ?? "/").split("?")[0];
    const folder = path.startsWith("/engine/") ? "engine" : path.startsWith("/engine-plain/") ? "plain" : null;
    const file = folder ? engineFiles[basename(path)] : undefined;
    if (file) {
      const type = folder === "plain" && basename(path) === WASM_FILE ? "text/plain" : file.type;
      res.writeHead(200, { "content-type": type, "cache-control": "no-store" });
      res.end(file.body);
    } else if (path === "/page.js") {
      res.writeHead(200, { "content-type": "text/javascript", "cache-control": "no-store" });
      res.end(script);
    } else if (path === "/") {
      res.writeHead(200, { "content-type": "text/html" });
      res.end(PAGE);
    } else {
      res.writeHead(404);
      res.end();
    }
  });
  return listenOnLoopback(server);
}
