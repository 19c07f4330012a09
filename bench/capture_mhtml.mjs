// Saves web pages as MHTML archives the way a browser saves them: Debian's
// chromium loads each page with scripts on and writes it with its own
// capture (the DevTools method Page.captureSnapshot, format "mhtml").
//
//   node bench/capture_mhtml.mjs OUT_DIR                the benchmark corpus
//   node bench/capture_mhtml.mjs OUT_DIR PAGE...        the pages named
//     PAGE: a URL, or a file (shown by its file: URL)
//   --site DIR --origin URL   requests under URL are answered with the files
//     of DIR, so a folder on disk is saved as if fetched from that site
//
// The corpus: the HTML manuals of Debian's documentation packages on this
// machine (found under /usr/share/doc) and the interface's built screens
// (frontend/dist, shown without a native side, as the web edition starts).
// Archives go to OUT_DIR, one per page, named <n>-<what>.mhtml. Nothing
// beyond the machine is fetched: every request to another site is refused.
import { existsSync, mkdirSync, readdirSync, readFileSync, statSync, writeFileSync } from "node:fs";
import { createRequire } from "node:module";
import { extname, join, relative, resolve } from "node:path";
import { fileURLToPath, pathToFileURL } from "node:url";

const repo = resolve(fileURLToPath(import.meta.url), "../..");
const { chromium } = createRequire(join(repo, "frontend/package.json"))("playwright-core");

const TYPES = {
  ".html": "text/html", ".htm": "text/html", ".css": "text/css", ".js": "text/javascript", ".mjs": "text/javascript",
  ".png": "image/png", ".gif": "image/gif", ".jpg": "image/jpeg", ".svg": "image/svg+xml", ".ico": "image/x-icon",
  ".woff": "font/woff", ".woff2": "font/woff2", ".json": "application/json", ".wasm": "application/wasm",
};

// Manuals worth a page each: books, API references, pages with images.
const MANUAL_ROOTS = [
  "/usr/share/doc/nodejs/api",
  "/usr/share/doc/libsecret-1",
  "/usr/share/doc/valgrind/html",
  "/usr/share/doc/libxslt1-dev",
  "/usr/share/doc/libffi8",
  "/usr/share/doc/shared-mime-info",
  "/usr/share/doc/python3",
  "/usr/share/doc/libexpat1-dev",
];
const PAGES_PER_ROOT = 6;

function htmlFiles(root) {
  if (!existsSync(root)) return [];
  const out = [];
  const walk = (dir) => {
    for (const name of readdirSync(dir).sort()) {
      const path = join(dir, name);
      if (statSync(path).isDirectory()) walk(path);
      else if (/\.html?$/.test(name)) out.push(path);
    }
  };
  walk(root);
  return out;
}

// The largest pages of each root (most parts and text), then its index.
function manualPages() {
  const pages = [];
  for (const root of MANUAL_ROOTS) {
    const files = htmlFiles(root).sort((a, b) => statSync(b).size - statSync(a).size);
    const index = files.find((f) => /\/index\.html?$/.test(f));
    const chosen = files.slice(0, PAGES_PER_ROOT);
    if (index && !chosen.includes(index)) chosen.push(index);
    pages.push(...chosen.map((f) => ({ url: pathToFileURL(f).href, name: relative("/usr/share/doc", f) })));
  }
  return pages;
}

const INTERFACE_ORIGIN = "https://app.qiro.test/";
const INTERFACE_SCREENS = ["/#/sign-in", "/#/register", "/#/forgot-password", "/download"];

async function capture(context, url) {
  const page = await context.newPage();
  try {
    await page.goto(url, { waitUntil: "load", timeout: 120_000 });
    await page.waitForLoadState("networkidle", { timeout: 10_000 }).catch(() => {});
    const cdp = await context.newCDPSession(page);
    const { data } = await cdp.send("Page.captureSnapshot", { format: "mhtml" });
    await cdp.detach();
    return data;
  } finally {
    await page.close();
  }
}

// Answers requests under `origin` from the files of `dir` (index.html for a
// path without a file), and refuses every other request but file: ones.
async function siteContext(browser, sites) {
  const context = await browser.newContext({ viewport: { width: 1280, height: 800 } });
  await context.route("**/*", async (route) => {
    const url = route.request().url();
    if (url.startsWith("file:")) return route.continue();
    const site = sites.find((s) => url.startsWith(s.origin));
    if (!site) return route.abort();
    let path = decodeURIComponent(new URL(url).pathname).replace(/^\/+/, "");
    let file = join(site.dir, path);
    if (!path || !existsSync(file) || statSync(file).isDirectory()) file = join(site.dir, "index.html");
    if (!file.startsWith(resolve(site.dir))) return route.abort();
    return route.fulfill({ status: 200, contentType: TYPES[extname(file)] ?? "application/octet-stream", body: readFileSync(file) });
  });
  return context;
}

function parseArgs(argv) {
  const options = { out: undefined, pages: [], sites: [] };
  for (let i = 0; i < argv.length; i++) {
    if (argv[i] === "--site") options.sites.push({ dir: resolve(argv[++i]), origin: undefined });
    else if (argv[i] === "--origin") options.sites[options.sites.length - 1].origin = argv[++i];
    else if (!options.out) options.out = argv[i];
    else options.pages.push(argv[i]);
  }
  if (!options.out || options.sites.some((s) => !s.origin)) {
    console.error("usage: node bench/capture_mhtml.mjs OUT_DIR [--site DIR --origin URL] [PAGE...]");
    process.exit(2);
  }
  return options;
}

const options = parseArgs(process.argv.slice(2));
let pages = options.pages.map((p) => ({ url: /^[a-z]+:/.test(p) ? p : pathToFileURL(resolve(p)).href, name: p }));
if (pages.length === 0) {
  pages = manualPages();
  const dist = join(repo, "frontend/dist");
  if (existsSync(join(dist, "index.html"))) {
    options.sites.push({ dir: dist, origin: INTERFACE_ORIGIN });
    for (const screen of INTERFACE_SCREENS) pages.push({ url: new URL(screen, INTERFACE_ORIGIN).href, name: `interface${screen}` });
  } else {
    console.error("frontend/dist is not built: the interface's screens are left out");
  }
}

mkdirSync(options.out, { recursive: true });
const browser = await chromium.launch({
  executablePath: process.env.QIRO_CHROMIUM ?? "/usr/bin/chromium",
  args: ["--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run", "--disable-background-networking",
         "--disable-component-update", "--disable-sync"],
});
try {
  const context = await siteContext(browser, options.sites);
  for (const [n, page] of pages.entries()) {
    const data = await capture(context, page.url);
    const file = join(options.out, `${String(n).padStart(2, "0")}-${page.name.replace(/[^A-Za-z0-9.]+/g, "_").replace(/^_+/, "")}.mhtml`);
    writeFileSync(file, data);
    console.log(`${file}\t${data.length} bytes`);
  }
} finally {
  await browser.close();
}
