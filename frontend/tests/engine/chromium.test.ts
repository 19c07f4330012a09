// The built engine in Debian's chromium: the database lives in IndexedDB
// across reloads, destroyDb removes it, and a module served as text/plain
// still loads, with a warning.
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import type { Browser, Page } from "playwright-core";
import { launchChromium } from "../browser/support/browser";
import { servePage, type PageServer } from "./support/pageServer";

// The stand-in entry's operations (calyra-wasm/web/src/stand_in_ffi.cpp).
const SCHEMA_VERSION = 0;
const EXECUTE = 1;
const QUERY_NUMBER = 2;
const GROCERIES = "SELECT count(*) FROM lists WHERE name = 'Groceries'";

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
  await page.waitForFunction(() => document.title === "engine ready");
  return warnings;
}

type EnginePage = {
  open(userId: string): Promise<number>;
  call(handle: number, op: number, args: string): Promise<number>;
  free(handle: number): Promise<void>;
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
    const written = await run<number>(
      page,
      `const h = await engine.open("u1");
       await engine.call(h, ${EXECUTE}, "INSERT INTO lists (name) VALUES ('Groceries')");
       const version = await engine.call(h, ${SCHEMA_VERSION}, "");
       await engine.written("u1");
       return version;`,
    );
    expect(written).toBe(34);

    await page.reload();
    await page.waitForFunction(() => document.title === "engine ready");
    const countIn = (userId: string) =>
      run<number>(
        page,
        `const h = await engine.open(args[0]);
         const n = await engine.call(h, ${QUERY_NUMBER}, args[1]);
         await engine.free(h);
         return n;`,
        userId,
        GROCERIES,
      );
    expect(await countIn("u1")).toBe(1);
    expect(await countIn("u2")).toBe(0);

    await run(page, `await engine.destroy("u1");`);
    await page.reload();
    await page.waitForFunction(() => document.title === "engine ready");
    expect(await countIn("u1")).toBe(0);
    await context.close();
  });

  it("loads a module served as text/plain through its bytes, with a console warning", async () => {
    const context = await browser.newContext();
    const page = await context.newPage();
    const warnings = await openPage(page, "?plain");
    const version = await run<number>(page, `const h = await engine.open("u3"); return engine.call(h, ${SCHEMA_VERSION}, "");`);
    expect(version).toBe(34);
    expect(warnings.some((w) => w.includes('"text/plain" rather than "application/wasm"'))).toBe(true);
    await context.close();
  });
});
