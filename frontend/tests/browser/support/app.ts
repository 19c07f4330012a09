// Opens the built interface in a fresh browser context with the mock shell
// installed before any page script runs. `setup` is a script run right after
// the mock is made (on every load), to give commands their answers.
import { readFileSync } from "node:fs";
import type { Browser, BrowserContext, Page } from "playwright-core";

const mockSource = readFileSync(new URL("../../mock-bridge.js", import.meta.url), "utf8");

export interface App {
  context: BrowserContext;
  page: Page;
  errors: string[];
  /** The payloads of one command's calls so far. */
  callsOf(command: string): Promise<any[]>;
  /** Runs a script against the mock in the page (its argument is window.__QIRO_MOCK__). */
  mock(fn: string): Promise<void>;
  close(): Promise<void>;
}

export async function openApp(
  browser: Browser,
  origin: string,
  path: string,
  setup = "",
  viewport = { width: 1024, height: 768 },
): Promise<App> {
  const context = await browser.newContext({ viewport });
  await context.addInitScript({ content: `${mockSource}\n;(function (mock) {${setup}\n})(window.__QIRO_MOCK__);` });
  const page = await context.newPage();
  const errors: string[] = [];
  page.on("pageerror", (e) => errors.push(e.message));
  await page.goto(origin + path);
  return {
    context,
    page,
    errors,
    callsOf: (command) => page.evaluate((c) => (window as any).__QIRO_MOCK__.callsOf(c), command),
    mock: (fn) => page.evaluate(`(function (mock) {${fn}\n})(window.__QIRO_MOCK__)`),
    close: () => context.close(),
  };
}

/** A setup giving the account of a signed-in user. */
export const signedIn = (email = "ann@example.com") =>
  `mock.respond("current_auth", { userId: "u1", email: ${JSON.stringify(email)} });`;
