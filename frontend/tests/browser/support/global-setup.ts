// The browser tests run against dist/. When it is missing or older than the
// sources (a test run without `npm run build` after an edit), it is rebuilt
// once before any browser test starts.
import { execFileSync } from "node:child_process";
import { existsSync, readdirSync, statSync } from "node:fs";
import { join } from "node:path";
import { fileURLToPath } from "node:url";

const root = fileURLToPath(new URL("../../../", import.meta.url));
const inputs = ["src", "public", "build-plugins", "index.html", "vite.config.ts", "package-lock.json"];

function newestMtime(path: string): number {
  const stat = statSync(path);
  if (!stat.isDirectory()) return stat.mtimeMs;
  return Math.max(stat.mtimeMs, ...readdirSync(path).map((name) => newestMtime(join(path, name))));
}

export default function setup(): void {
  const page = join(root, "dist", "index.html");
  const built = existsSync(page) ? statSync(page).mtimeMs : 0;
  const newest = Math.max(...inputs.map((p) => join(root, p)).filter(existsSync).map(newestMtime));
  if (built >= newest) return;
  execFileSync(process.execPath, [join(root, "node_modules", "vite", "bin", "vite.js"), "build", "--logLevel", "warn"], {
    cwd: root,
    stdio: "inherit",
    // vitest runs with NODE_ENV=test, under which vite would build React's
    // development bundle: the journeys must run what users run
    env: { ...process.env, NODE_ENV: "production" },
  });
}
