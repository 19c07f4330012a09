import { readFileSync } from "node:fs";
import { join } from "node:path";
import type { Browser, Page } from "playwright-core";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { launchChromium } from "./support/browser";
import { distDir, serveDist, type DistServer } from "./support/server";

let server: DistServer;
let browser: Browser;

beforeAll(async () => {
  [server, browser] = await Promise.all([serveDist(), launchChromium()]);
});

afterAll(async () => {
  await browser?.close();
  await server?.close();
});

const rootLook = (page: Page) =>
  page.evaluate(() => ({
    theme: document.documentElement.getAttribute("data-theme"),
    dark: document.documentElement.classList.contains("dark"),
  }));

// Boots the page and waits until the interface has drawn into #root.
async function openBooted(page: Page, path: string) {
  const errors: string[] = [];
  page.on("pageerror", (e) => errors.push(e.message));
  await page.goto(server.origin + path);
  await page.waitForFunction(() => (document.getElementById("root")?.childElementCount ?? 0) > 0);
  return errors;
}

describe("built page", () => {
  it("has the head in order, the guard inline before the stylesheet, and two preloaded library chunks", () => {
    const html = readFileSync(join(distDir, "index.html"), "utf8");
    const head = html.slice(html.indexOf("<head>"), html.indexOf("</head>"));
    const order = [
      /<meta charset="UTF-8"/,
      /<script>[\s\S]*?qiro_theme[\s\S]*?<\/script>/,
      /<link rel="icon" type="image\/png" href="\/favicon.png"/,
      /<link rel="apple-touch-icon" href="\/apple-touch-icon.png"/,
      /<link rel="manifest" href="\/manifest.webmanifest"/,
      /<meta\s+name="viewport"\s+content="width=device-width, initial-scale=1.0, viewport-fit=cover, maximum-scale=1.0, interactive-widget=resizes-content"/,
      /<meta name="theme-color" media="\(prefers-color-scheme: light\)" content="#ffffff"/,
      /<meta name="theme-color" media="\(prefers-color-scheme: dark\)" content="#0a0a0a"/,
      /<meta name="mobile-web-app-capable" content="yes"/,
      /<meta name="apple-mobile-web-app-capable" content="yes"/,
      /<meta name="apple-mobile-web-app-status-bar-style" content="black-translucent"/,
      /<meta name="apple-mobile-web-app-title" content="Qirō"/,
      /<title>Qirō<\/title>/,
      /<script type="module" crossorigin src="\/assets\/index-[\w-]+\.js"><\/script>/,
      /<link rel="modulepreload" crossorigin href="\/assets\/jsx-runtime-[\w-]+\.js">/,
      /<link rel="modulepreload" crossorigin href="\/assets\/react-dom-[\w-]+\.js">/,
      /<link rel="stylesheet" crossorigin href="\/assets\/index-[\w-]+\.css">/,
    ];
    let at = 0;
    for (const pattern of order) {
      const match = pattern.exec(head.slice(at));
      expect(match, `${pattern} after offset ${at}`).not.toBeNull();
      at += match!.index + match![0].length;
    }
    expect(head.match(/rel="modulepreload"/g)).toHaveLength(2);
    expect(head).not.toContain("apple-itunes-app");
    expect(html).toMatch(/<body>\s*<div id="root"><\/div>\s*<\/body>/);
    expect(html).toMatch(/<html lang="en">/);
  });

  it("serves the manifest and the icons", async () => {
    const manifest = JSON.parse(readFileSync(join(distDir, "manifest.webmanifest"), "utf8"));
    expect(manifest.icons.map((i: { src: string }) => i.src)).toEqual([
      "/icon-192.png",
      "/icon-512.png",
      "/icon-512-maskable.png",
    ]);
    for (const icon of ["/favicon.png", "/apple-touch-icon.png", ...manifest.icons.map((i: { src: string }) => i.src)]) {
      const res = await fetch(server.origin + icon);
      expect(res.headers.get("content-type"), icon).toBe("image/png");
    }
  });

  it("boots without a page error", async () => {
    const page = await browser.newPage();
    expect(await openBooted(page, "/")).toEqual([]);
    await page.close();
  });
});

describe("theme at load", () => {
  it("has a stored ocean/dark look on the root by the time the stylesheet link is parsed", async () => {
    const context = await browser.newContext();
    const page = await context.newPage();
    await page.goto(server.origin + "/manifest.webmanifest");
    await page.evaluate(() => {
      localStorage.setItem("qiro_theme", "ocean");
      localStorage.setItem("qiro_appearance", "dark");
    });
    // Hold every script so only the inline guard can have marked the page,
    // and look at the root once the stylesheet is requested and its link is in the DOM.
    let release!: () => void;
    const scriptsHeld = new Promise<void>((resolve) => (release = resolve));
    await page.route("**/assets/*.js", async (route) => {
      await scriptsHeld;
      await route.continue();
    });
    let atStylesheet: Promise<{ theme: string | null; dark: boolean; booted: boolean }> | null = null;
    await page.route("**/assets/*.css", async (route) => {
      atStylesheet = page
        .waitForFunction(() => document.querySelector('link[rel="stylesheet"]') !== null)
        .then(() =>
          page.evaluate(() => ({
            theme: document.documentElement.getAttribute("data-theme"),
            dark: document.documentElement.classList.contains("dark"),
            booted: (document.getElementById("root")?.childElementCount ?? 0) > 0,
          })),
        );
      await atStylesheet;
      release();
      await route.continue();
    });
    await page.goto(server.origin + "/", { waitUntil: "commit" });
    await expect.poll(() => atStylesheet !== null).toBe(true);
    expect(await atStylesheet).toEqual({ theme: "ocean", dark: true, booted: false });
    await page.waitForFunction(() => (document.getElementById("root")?.childElementCount ?? 0) > 0);
    expect(await rootLook(page)).toEqual({ theme: "ocean", dark: true });
    await context.close();
  });

  it("carries a theme change in one page to a second page of the same origin", async () => {
    const context = await browser.newContext();
    const [first, second] = await Promise.all([context.newPage(), context.newPage()]);
    await Promise.all([openBooted(first, "/"), openBooted(second, "/")]);
    expect(await rootLook(second)).toEqual({ theme: null, dark: false });
    await first.evaluate(() => {
      localStorage.setItem("qiro_theme", "forest");
      localStorage.setItem("qiro_appearance", "dark");
    });
    await second.waitForFunction(
      () =>
        document.documentElement.getAttribute("data-theme") === "forest" &&
        document.documentElement.classList.contains("dark"),
    );
    const metas = await second.$$eval('meta[name="theme-color"]', (els) => els.map((e) => e.getAttribute("content")));
    expect(metas).toEqual(["#0c1c12", "#0c1c12"]);
    await context.close();
  });
});

describe("plain paths", () => {
  it("lands a plain path with a query on its hash route", async () => {
    const page = await browser.newPage();
    await openBooted(page, "/todo?x=1");
    await page.waitForFunction(() => location.pathname === "/" && location.hash === "#/todo?x=1");
    expect(page.url()).toBe(`${server.origin}/#/todo?x=1`);
    await page.close();
  });

  it("leaves the root as it is", async () => {
    const page = await browser.newPage();
    await openBooted(page, "/");
    expect(page.url()).toBe(`${server.origin}/`);
    await page.close();
  });
});
