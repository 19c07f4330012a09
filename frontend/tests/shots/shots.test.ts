// `npm run shots` (or `make shots`): a PNG of every module screen of an
// account with realistic data, at 1280×800 and at 700 px wide, written to
// <repo>/build/shots/<module>-1280.png and <module>-700.png for a person to
// look at. Not part of `npm test`: it checks nothing beyond each screen
// showing its pane without the error screen.
import { mkdirSync } from "node:fs";
import { join } from "node:path";
import { fileURLToPath } from "node:url";
import type { Browser } from "playwright-core";
import { afterAll, beforeAll, expect, it } from "vitest";
import { launchChromium } from "../browser/support/browser";
import { NARROW, startDevice, startStandIn, WIDE, type Device, type StandInServer } from "../browser/support/road";
import { seedAccount } from "../browser/support/seed";

const shotsDir = fileURLToPath(new URL("../../../build/shots/", import.meta.url));

// The module routes in the order of the menu.
const MODULES = [
  ["agenda", "Agenda"],
  ["todo", "Todo"],
  ["reading", "Reading"],
  ["calendar", "Calendar"],
  ["projects", "Projects"],
  ["notes", "Notes"],
  ["email", "Email"],
  ["history", "History"],
] as const;

let server: StandInServer;
let browser: Browser;
let device: Device;

beforeAll(async () => {
  [server, browser] = await Promise.all([startStandIn({ flags: ["email"] }), launchChromium()]);
  device = await startDevice(browser, server);
  await device.signUp("ann.silva@example.com");
  await seedAccount(device, server);
  await device.invoke("sync_now");
  // the mail account came with the pull
  expect(await device.invoke<unknown[]>("list_email_accounts")).toHaveLength(1);
  mkdirSync(shotsDir, { recursive: true });
});

afterAll(async () => {
  await device?.stop();
  await browser?.close();
  await server?.stop();
});

it.each(MODULES)("shoots %s", async (id, label) => {
  for (const viewport of [WIDE, NARROW]) {
    // from the start module, once the account's feature flags are known
    // (a flagged module's route is left while they are not)
    const page = await device.open("/#/todo", viewport);
    await page.getByRole("region", { name: "Todo pane (active)" }).waitFor();
    await page.waitForLoadState("networkidle");
    await page.evaluate((route) => (location.hash = route), `#/${id}`);
    await page.getByRole("region", { name: `${label} pane (active)` }).waitFor();
    // the screen's live queries answer; then whatever they show settles
    await page.waitForLoadState("networkidle");
    await page.waitForTimeout(300);
    const file = join(shotsDir, `${id}-${viewport.width}.png`);
    await page.screenshot({ path: file });
    expect(await page.getByText("Something went wrong").count()).toBe(0);
    await page.context().close();
  }
});
