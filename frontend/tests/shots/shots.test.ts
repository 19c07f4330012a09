// `npm run shots` (or `make shots`): a PNG of every module screen of an
// account with realistic data, at 1280×800 and at 700 px wide, written to
// <repo>/build/shots/<module>-1280.png and <module>-700.png for a person to
// look at. Not part of `npm test`: it checks nothing beyond each screen
// showing its pane with a piece of its seeded data and without the error
// screen.
import { mkdirSync } from "node:fs";
import { join } from "node:path";
import { fileURLToPath } from "node:url";
import type { Browser } from "playwright-core";
import { afterAll, beforeAll, expect, it } from "vitest";
import { launchChromium } from "../browser/support/browser";
import { NARROW, startDevice, startStandIn, WIDE, type Device, type StandInServer } from "../browser/support/road";
import { seedAccount } from "../browser/support/seed";

const shotsDir = fileURLToPath(new URL("../../../build/shots/", import.meta.url));

// The module routes in the order of the menu, each with a text of its
// seeded data that its screen shows once its reads have answered (the notes
// one inside the editor, which loads the page's blocks after the title).
const MODULES = [
  ["agenda", "Agenda", "Oat milk"],
  ["todo", "Todo", "Quarterly report"],
  ["reading", "Reading", "The case for a slower web"],
  ["calendar", "Calendar", "Dentist"],
  ["projects", "Projects", "New design"],
  ["notes", "Notes", "Four days in May, flying out on Thursday morning."],
  ["email", "Email", "Quarterly numbers"],
  ["history", "History", "Sourdough, step by step"],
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

it.each(MODULES)("shoots %s", async (id, label, content) => {
  // Todo opens the seeded list with sections, not the account's empty first one
  const work = (await device.invoke<{ uuid: string; name: string }[]>("list_lists")).find((l) => l.name === "Work")!;
  for (const viewport of [WIDE, NARROW]) {
    // from the start module, once the account's feature flags are known
    // (a flagged module's route is left while they are not)
    const page = await device.open("/#/todo", viewport);
    await page.getByRole("region", { name: "Todo pane (active)" }).waitFor();
    await page.evaluate((uuid) => localStorage.setItem("qiro_todo_active_list", uuid), work.uuid);
    await page.reload();
    await page.getByRole("region", { name: "Todo pane (active)" }).waitFor();
    await page.waitForLoadState("networkidle");
    await page.evaluate((route) => (location.hash = route), `#/${id}`);
    const pane = page.getByRole("region", { name: `${label} pane (active)` });
    await pane.waitFor();
    const shown = id === "notes" ? pane.locator(".bn-editor").getByText(content) : pane.getByText(content);
    // the editor is its own asset, slow to arrive on a busy machine
    await shown.first().waitFor({ timeout: 60_000 });
    // whatever else the screen shows settles
    await page.waitForLoadState("networkidle");
    await page.waitForTimeout(300);
    const file = join(shotsDir, `${id}-${viewport.width}.png`);
    await page.screenshot({ path: file });
    expect(await page.getByText("Something went wrong").count()).toBe(0);
    await page.context().close();
  }
});
