// The built engine in Debian's chromium: the database lives in IndexedDB
// across reloads, destroyDb removes it, and a module served as text/plain
// still loads, with a warning.
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import type { Browser, Page } from "playwright-core";
import { launchChromium, READY_MS } from "../browser/support/browser";
import { servePage, type PageServer } from "./support/pageServer";


let server: PageServer;
let browser: Browser;

beforeAll(async () => {
  server = await servePage();
  browser = await launchChromium();
});

afterAll(async () => {
  await browser?.close();
  await server?.close();
});

async function openPage(page: Page, query = ""): Promise<string[]> {
  const warnings: string[] = [];
  page.on("console", (message) => {
    if (message.type() === "warning") warnings.push(message.text());
  });
  await page.goto(`${server.origin}/${query}`);
  await page.waitForFunction(() => document.title === "engine ready", undefined, { timeout: READY_MS });
  return warnings;
}

type EnginePage = {
  listNames(userId: string): Promise<string[]>;
  addList(userId: string, name: string): Promise<void>;
  destroy(userId: string): Promise<void>;
  written(userId: string): Promise<void>;
};

function run<T>(page: Page, body: string, ...args: unknown[]): Promise<T> {
  return page.evaluate(
    ([source, values]) => {
      const engine = (window as unknown as { enginePage: EnginePage }).enginePage;
      return new Function("engine", "args", `return (async () => { ${source} })()`)(engine, values);
    },
    [body, args] as const,
  ) as Promise<T>;
}

describe("the engine in chromium", () => {
  it("keeps a user's rows across a reload, and destroyDb removes them", async () => {
    const context = await browser.newContext();
    const page = await context.newPage();
    await openPage(page);
    await run(page, `await engine.addList("u1", "Groceries"); await engine.written("u1");`);

    await page.reload();
    await page.waitForFunction(() => document.title === "engine ready", undefined, { timeout: READY_MS });
    const namesOf = (userId: string) => run<string[]>(page, `return engine.listNames(args[0]);`, userId);
    expect(await namesOf("u1")).toContain("Groceries");
    expect(await namesOf("u2")).not.toContain("Groceries");

    await run(page, `await engine.destroy("u1");`);
    await page.reload();
    await page.waitForFunction(() => document.title === "engine ready", undefined, { timeout: READY_MS });
    expect(await namesOf("u1")).not.toContain("Groceries");
    await context.close();
  });

  it("loads a module served as text/plain through its bytes, with a console warning", async () => {
    const context = await browser.newContext();
    const page = await context.newPage();
    const warnings = await openPage(page, "?plain");
    await run(page, `await engine.addList("u3", "Reading");`);
    expect(await run<string[]>(page, `return engine.listNames("u3");`)).toContain("Reading");
    expect(warnings.some((w) => w.includes('"text/plain" rather than "application/wasm"'))).toBe(true);
    await context.close();
  });
});
