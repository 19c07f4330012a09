// The settings dialog on the real road: the look applied and remembered, the
// devices with the server failing, the server storage meter against the
// stand-in's quota, a vault made and managed from its card, the export read
// back by the import, the account deletion, and every section drawn
// with real data.
import { existsSync, mkdirSync, mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import type { Page } from "playwright-core";
import { afterAll, describe, expect, it } from "vitest";
import { NARROW, ROAD_TIMEOUT, WIDE, realRoad, type Device } from "./support/realRoad";
import { seedAccount } from "./support/seed";

/** Where to keep screenshots of the journey, when asked for them. */
const shotsDir = process.env.QIRO_SHOTS_DIR;

const PASSWORD = "vault-pass-1";
// Each vault or account command answers after the page's refetches queued before it; on a
// busy machine under the sanitizers that takes well beyond a locator's default wait.
const SLOW = { timeout: 90_000 };
const files = mkdtempSync(join(tmpdir(), "qiro-settings-"));
afterAll(() => rmSync(files, { recursive: true, force: true }));

const dialog = (page: Page) => page.getByRole("dialog", { name: "Settings" });

async function openSettings(page: Page) {
  // a narrow window keeps the rail, and its settings button, in the drawer
  if ((page.viewportSize()?.width ?? WIDE.width) < 768) await page.getByRole("button", { name: "Open menu" }).click();
  await page.getByRole("button", { name: "Settings" }).click();
  await dialog(page).waitFor();
  return dialog(page);
}

/** The id of the account's first list. */
async function tasksList(device: Device): Promise<number> {
  return (await device.invoke<{ id: number; name: string }[]>("list_lists")).find((l) => l.name === "Tasks")!.id;
}

async function closeSettings(page: Page) {
  await dialog(page).getByRole("button", { name: "Close" }).click();
  await dialog(page).waitFor({ state: "detached" });
}

describe("the settings dialog", { timeout: ROAD_TIMEOUT }, () => {
  const road = realRoad();

  it("applies a theme and the dark look at once and keeps them over a reload; Escape closes", async () => {
    const a = await road.device();
    await a.signUp();
    const page = await a.open("/#/todo");
    const settings = await openSettings(page);
    await settings.getByText(a.email).waitFor();
    // the theme's radio button is the whole card
    await settings.getByText("Ocean", { exact: true }).click();
    await settings.getByRole("radio", { name: "Dark" }).check();
    const look = () =>
      page.evaluate(() => ({ theme: document.documentElement.dataset.theme, dark: document.documentElement.classList.contains("dark") }));
    expect(await look()).toEqual({ theme: "ocean", dark: true });

    await page.reload();
    expect(await look()).toEqual({ theme: "ocean", dark: true });
    const again = await openSettings(page);
    expect(await again.getByRole("radio", { name: /Ocean/ }).isChecked()).toBe(true);
    expect(await again.getByRole("radio", { name: "Dark" }).isChecked()).toBe(true);
    await page.keyboard.press("Escape");
    await dialog(page).waitFor({ state: "detached" });
    expect(a.errors).toEqual([]);
  });

  it("lists this device and recovers with Try again after the server refused twice", async () => {
    const a = await road.device();
    await a.signUp();
    const page = await a.open("/#/todo");
    let settings = await openSettings(page);
    const devices = settings.getByRole("region", { name: "Devices" });
    const version = devices.getByText("v1.0.10", { exact: true });
    await version.waitFor();
    await devices.getByText(/^Linux · /).waitFor();
    expect(await version.getAttribute("title")).toBeNull();
    await closeSettings(page);

    await road.server.control("/_dev/status", { route: "GET /api/auth/devices", status: 500, count: 2 });
    settings = await openSettings(page);
    await devices.getByText("Couldn’t load devices.").waitFor();
    await devices.getByRole("button", { name: "Try again" }).click();
    await version.waitFor();
    expect(await devices.getByText("Couldn’t load devices.").count()).toBe(0);
    expect(a.errors).toEqual([]);
  });

  it("shows the server storage in orange near the quota, and without a meter when there is none", async () => {
    const a = await road.device();
    await a.signUp();
    await a.invoke("add_task", { listId: await tasksList(a), title: "Something to store", sectionId: null, dueDate: null });
    await a.invoke("sync_now");
    const { usage_bytes } = await a.invoke<{ usage_bytes: number }>("fetch_storage_usage");
    expect(usage_bytes).toBeGreaterThan(0);
    await road.server.control("/_dev/quota", { quota_bytes: Math.ceil(usage_bytes / 0.9) });
    const page = await a.open("/#/todo");
    let settings = await openSettings(page);
    const meter = settings.getByRole("meter", { name: "Server storage used" });
    expect(await meter.getAttribute("data-level")).toBe("nearly-full");
    expect(Number(await meter.getAttribute("aria-valuenow"))).toBeGreaterThanOrEqual(80);
    await closeSettings(page);

    await road.server.control("/_dev/quota", { quota_bytes: null });
    settings = await openSettings(page);
    await settings.getByText(/ · no limit$/).waitFor();
    expect(await meter.count()).toBe(0);
    await settings.getByRole("img", { name: "Storage usage by app" }).waitFor();
    expect(a.errors).toEqual([]);
  });

  it("makes a vault, secures a list into it, locks it and deletes it", { timeout: ROAD_TIMEOUT * 3 }, async () => {
    const a = await road.device();
    await a.signUp();
    await a.invoke("add_task_list", { name: "Taxes", kind: "list" });
    const taxes = (await a.invoke<{ uuid: string; name: string }[]>("list_lists")).find((l) => l.name === "Taxes")!;
    const page = await a.open("/#/todo");
    const settings = await openSettings(page);
    await settings.getByText("No vaults yet.").waitFor();

    await settings.getByRole("button", { name: "New vault" }).click();
    const create = page.getByRole("dialog", { name: "New vault" });
    await create.getByLabel("Vault name (e.g. Finance)").fill("Finance");
    await create.getByLabel("Vault password (min 8 characters)").fill(PASSWORD);
    await create.getByLabel("Confirm password").fill(PASSWORD);
    await create.getByRole("button", { name: "Create vault" }).click();
    await page.getByRole("dialog", { name: "Save your recovery code" }).getByRole("button", { name: "I saved it — done" }).click();
    // the settings stay open under the vault dialogs
    const name = settings.getByLabel("Vault name");
    await name.waitFor(SLOW);
    expect(await name.inputValue()).toBe("Finance");

    await settings.getByLabel("Container to secure").selectOption({ label: "Todo: Taxes" });
    await settings.getByRole("button", { name: "Secure" }).click();
    await settings.getByText("Taxes", { exact: true }).waitFor(SLOW);
    const [vault] = await a.invoke<{ uuid: string; apps: string[] }[]>("list_vaults");
    expect(vault.apps).toEqual(["notes", "todo"]);
    expect(await a.invoke("list_vault_members", { uuid: vault.uuid })).toEqual([taxes.uuid]);

    await settings.getByRole("button", { name: "Lock now" }).click();
    await settings.getByText("1 encrypted item(s) — unlock to manage.").waitFor(SLOW);
    await settings.getByRole("button", { name: "Unlock" }).waitFor();

    await settings.getByRole("button", { name: "Change password" }).click();
    await settings.getByLabel("Current password or recovery code").fill(PASSWORD);
    await settings.getByLabel("New password").fill("1234567");
    expect(await settings.getByRole("button", { name: "Save" }).isDisabled()).toBe(true);

    await settings.getByRole("button", { name: "Delete vault Finance" }).click();
    const confirm = page.getByRole("alertdialog", { name: "Delete vault “Finance”?" });
    await confirm
      .getByText("This vault is LOCKED — deleting it abandons its encrypted contents forever, everywhere. This cannot be undone.")
      .waitFor();
    const forever = confirm.getByRole("button", { name: "Delete forever" });
    expect(await forever.evaluate((el) => el === document.activeElement)).toBe(true);
    await forever.click();
    await settings.getByText("No vaults yet.").waitFor(SLOW);
    expect(await a.invoke("list_vaults")).toEqual([]);
    expect(a.errors).toEqual([]);
  });

  it("exports the account and imports the same file, showing the result line", { timeout: ROAD_TIMEOUT * 2 }, async () => {
    const a = await road.device();
    await a.signUp();
    await a.invoke("add_task", { listId: await tasksList(a), title: "Keep me", sectionId: null, dueDate: null });
    await a.invoke("sync_now");
    const page = await a.open("/#/todo");
    const settings = await openSettings(page);
    const archive = join(files, `export-${Date.now()}.zip`);

    await a.queueDialogs({ kind: "save", path: archive });
    await settings.getByRole("button", { name: "Export" }).click();
    await expect.poll(() => existsSync(archive), SLOW).toBe(true);
    await settings.getByRole("button", { name: "Export", exact: true }).and(page.locator(":enabled")).waitFor(SLOW);

    await a.queueDialogs({ kind: "open", path: archive });
    await settings.getByRole("button", { name: "Import…" }).click();
    const line = settings.getByRole("status").filter({ hasText: /^Imported / });
    await line.waitFor(SLOW);
    expect(await line.textContent()).toMatch(/^Imported [\d,]+ items?( · \d+ skipped)?$/);
    expect(a.errors).toEqual([]);
  });

  it("refuses a wrong password for the account deletion and signs out after the right one", async () => {
    const a = await road.device();
    await a.signUp();
    const page = await a.open("/#/todo");
    const settings = await openSettings(page);
    await settings.getByRole("button", { name: "Delete account…" }).click();
    const del = page.getByRole("alertdialog", { name: "Delete this account" });
    expect(await del.getByRole("button", { name: "Cancel" }).evaluate((el) => el === document.activeElement)).toBe(true);
    const forever = del.getByRole("button", { name: "Delete forever" });
    await del.getByLabel(`Type ${a.email} to confirm`).fill(a.email.toUpperCase());
    expect(await forever.isDisabled()).toBe(true);
    await del.getByLabel("Your password").fill("not-my-password");
    await forever.click();
    await del.getByText("HTTP 403 Forbidden: wrong password").waitFor(SLOW);

    await del.getByLabel("Your password").fill(a.password);
    await forever.click();
    await page.getByPlaceholder("Email").waitFor(SLOW);
    expect(await a.invoke("current_auth")).toBeNull();
    expect(a.errors).toEqual([]);
  });
});

// Every section with real data at both widths, kept inside the window;
// pictures of them only when QIRO_SHOTS_DIR asks for them.
describe("every section of the settings", { timeout: ROAD_TIMEOUT * 2 }, () => {
  const road = realRoad({ flags: ["email"] });

  it("draws every section with real data at both widths", async () => {
    const a = await road.device();
    await a.signUp("ann.silva@example.com");
    await seedAccount(a, road.server);
    const { uuid } = await a.invoke<{ uuid: string }>("create_vault", { name: "Finance", password: PASSWORD, apps: ["todo"] });
    const lists = await a.invoke<{ uuid: string; name: string }[]>("list_lists");
    const work = lists.find((l) => l.name === "Work");
    if (work) await a.invoke("secure_container", { vaultUuid: uuid, containerType: "list", containerUuid: work.uuid });
    await a.invoke("create_vault", { name: "Health", password: PASSWORD, apps: ["notes"] });
    await a.invoke("sync_now");
    const { usage_bytes } = await a.invoke<{ usage_bytes: number }>("fetch_storage_usage");
    await road.server.control("/_dev/quota", { quota_bytes: Math.ceil(usage_bytes * 4) });
    if (shotsDir) mkdirSync(shotsDir, { recursive: true });
    for (const [viewport, width] of [
      [WIDE, 1280],
      [NARROW, 700],
    ] as const) {
      const page = await a.open("/#/todo", viewport);
      const settings = await openSettings(page);
      await settings.getByRole("img", { name: "Storage usage by app" }).waitFor();
      await settings.getByLabel("Vault name").first().waitFor();
      for (const section of ["Account", "Devices", "Storage", "Vaults", "Tips & tour", "Your data", "Danger zone"]) {
        // scrolls the dialog's body alone, so the dialog's heading stays in the picture
        await settings.getByRole("heading", { name: section, exact: true }).evaluate((el) => {
          const body = el.closest("[data-testid=settings-body]")!;
          body.scrollTop += el.getBoundingClientRect().top - body.getBoundingClientRect().top - 16;
        });
        const slug = section.toLowerCase().replace(/[^a-z]+/g, "-");
        if (shotsDir) await page.screenshot({ path: join(shotsDir, `settings-${slug}-${width}.png`) });
      }
      await settings.getByRole("button", { name: "Delete account…" }).click();
      if (shotsDir) await page.screenshot({ path: join(shotsDir, `settings-delete-account-${width}.png`) });
      await page.keyboard.press("Escape");
      // nothing of the dialog reaches past the window's edges
      const box = (await settings.boundingBox())!;
      expect(box.x >= 0 && box.y >= 0 && box.x + box.width <= viewport.width && box.y + box.height <= viewport.height).toBe(true);
    }
    expect(a.errors).toEqual([]);
  });
});
