// Vaults in the todo sidebar on the real road: a vault made and a list
// secured through the commands, then locked, unlocked and relocked through
// the page; and the new-vault dialog from the settings.
import type { Page } from "playwright-core";
import { describe, expect, it } from "vitest";
import { ROAD_TIMEOUT, realRoad, type Device } from "./support/realRoad";

const PASSWORD = "vault-pass-1";

interface Secured {
  vaultUuid: string;
  recoveryCode: string;
  listUuid: string;
}

/** A vault "Finance" shown in todo, holding the list "Taxes" with one task. */
async function securedList(device: Device): Promise<Secured> {
  const listId = await device.invoke<number>("add_task_list", { name: "Taxes", kind: "list" });
  await device.invoke("add_task", { listId, title: "File the return", sectionId: null, dueDate: null });
  const lists = await device.invoke<{ id: number; uuid: string }[]>("list_lists");
  const listUuid = lists.find((l) => l.id === listId)!.uuid;
  const { uuid: vaultUuid, recoveryCode } = await device.invoke<{ uuid: string; recoveryCode: string }>("create_vault", {
    name: "Finance",
    password: PASSWORD,
    apps: ["todo"],
  });
  await device.invoke("secure_container", { vaultUuid, containerType: "list", containerUuid: listUuid });
  return { vaultUuid, recoveryCode, listUuid };
}

/** The titles of the list's tasks as the commands return them; none while the list is not readable. */
async function taskTitles(device: Device, listUuid: string): Promise<string[]> {
  // an unlocked list comes back under a new local id
  const list = (await device.invoke<{ id: number; uuid: string }[]>("list_lists")).find((l) => l.uuid === listUuid);
  if (!list) return [];
  return (await device.invoke<{ title: string }[]>("list_tasks", { listId: list.id })).map((t) => t.title);
}

const sidebar = (page: Page) => page.getByRole("region", { name: "Vaults" });
const lockedRow = (page: Page) => sidebar(page).getByRole("button", { name: "Finance locked" });
const openRow = (page: Page) => sidebar(page).getByRole("button", { name: "Finance", exact: true });
const unlockDialog = (page: Page) => page.getByRole("dialog", { name: "Unlock Finance" });

async function lockFromSidebar(page: Page) {
  await openRow(page).hover();
  await sidebar(page).getByRole("button", { name: "Lock Finance" }).click();
  await lockedRow(page).waitFor();
}

describe("vaults in the todo sidebar", { timeout: ROAD_TIMEOUT }, () => {
  const road = realRoad();

  it("locks with \u201cLock now\u201d and unlocks with the password, a wrong one refused", async () => {
    const a = await road.device();
    await a.signUp();
    const { listUuid } = await securedList(a);
    const page = await a.open("/#/todo");

    await sidebar(page).getByText("Taxes").waitFor();
    expect(await taskTitles(a, listUuid)).toEqual(["File the return"]);
    await openRow(page).hover();
    await sidebar(page).getByRole("button", { name: "Lock Finance" }).hover();
    await page.getByRole("tooltip").getByText("Lock now").waitFor();
    await lockFromSidebar(page);
    expect(await sidebar(page).getByText("Taxes").count()).toBe(0);
    expect(await taskTitles(a, listUuid)).toEqual([]);

    // the locked row opens the dialog from the keyboard and never expands
    await lockedRow(page).focus();
    await page.keyboard.press("Enter");
    const dialog = unlockDialog(page);
    await dialog.waitFor();
    const field = dialog.getByLabel("Vault password");
    expect(await field.evaluate((el) => el === document.activeElement)).toBe(true);
    await field.fill("not-the-password");
    await dialog.getByRole("button", { name: "Unlock" }).click();
    await dialog.getByText("Wrong password.").waitFor();
    expect(await field.inputValue()).toBe("not-the-password");

    await field.fill(PASSWORD);
    await field.press("Enter");
    await dialog.waitFor({ state: "detached" });
    await sidebar(page).getByText("Taxes").waitFor();
    expect(await taskTitles(a, listUuid)).toEqual(["File the return"]);
    expect(a.errors).toEqual([]);
  });

  it("refuses a wrong recovery code, clears it on switching mode and unlocks with the right one", async () => {
    const a = await road.device();
    await a.signUp();
    const { recoveryCode, listUuid } = await securedList(a);
    const page = await a.open("/#/todo");
    await sidebar(page).getByText("Taxes").waitFor();
    await lockFromSidebar(page);

    await lockedRow(page).click();
    const dialog = unlockDialog(page);
    await dialog.getByRole("button", { name: "Forgot password? Use recovery code" }).click();
    const code = dialog.getByRole("textbox", { name: "XXXX-XXXX-XXXX-…" });
    expect(await code.evaluate((el) => el === document.activeElement)).toBe(true);
    await code.fill("AAAA-BBBB-CCCC-DDDD");
    await dialog.getByRole("button", { name: "Unlock" }).click();
    await dialog.getByText("That recovery code is not correct.").waitFor();

    await dialog.getByRole("button", { name: "Use password instead" }).click();
    expect(await dialog.getByText("That recovery code is not correct.").count()).toBe(0);
    expect(await dialog.getByLabel("Vault password").inputValue()).toBe("");
    await dialog.getByRole("button", { name: "Forgot password? Use recovery code" }).click();
    await code.fill(recoveryCode);
    await dialog.getByRole("button", { name: "Unlock" }).click();
    await dialog.waitFor({ state: "detached" });
    await sidebar(page).getByText("Taxes").waitFor();
    expect(await taskTitles(a, listUuid)).toEqual(["File the return"]);

    // Escape closes the dialog without unlocking and gives the focus back to the row
    await lockFromSidebar(page);
    await lockedRow(page).click();
    await unlockDialog(page).waitFor();
    await page.keyboard.press("Escape");
    await unlockDialog(page).waitFor({ state: "detached" });
    await page.waitForFunction(() => document.activeElement?.textContent === "Finance locked");
  });

  it("locks a vault set to 60 s after 75 s without activity", async () => {
    const a = await road.device();
    await a.signUp();
    const { vaultUuid } = await securedList(a);
    await a.invoke("update_vault_settings", { uuid: vaultUuid, name: null, autoRelockSecs: 60, apps: null });
    const page = await a.open("/#/todo");
    await page.clock.install();
    await page.reload();
    await page.waitForFunction(() => (window as any).__QIRO_ROAD__?.streamOpen() === true);
    await sidebar(page).getByText("Taxes").waitFor();

    await page.clock.runFor(45_000);
    expect((await a.invoke<{ locked: boolean }[]>("list_vaults"))[0].locked).toBe(false);
    await page.clock.runFor(30_000);
    await lockedRow(page).waitFor();
    expect((await a.invoke<{ locked: boolean }[]>("list_vaults"))[0].locked).toBe(true);
  });
});

describe("the new-vault dialog", { timeout: ROAD_TIMEOUT }, () => {
  const road = realRoad();

  it("creates a vault, shows its recovery code once, ignores Escape there and ends on \u201cI saved it — done\u201d", async () => {
    const a = await road.device();
    await a.signUp();
    const page = await a.open("/#/todo");
    await page.getByRole("button", { name: "Settings" }).click();
    await page.getByRole("button", { name: "New vault" }).click();
    const dialog = page.getByRole("dialog", { name: "New vault" });
    await dialog.waitFor();
    expect(await dialog.getByLabel("Vault name (e.g. Finance)").evaluate((el) => el === document.activeElement)).toBe(true);

    await dialog.getByLabel("Vault password (min 8 characters)").fill("short");
    await dialog.getByLabel("Confirm password").fill("short");
    await dialog.getByRole("button", { name: "Create vault" }).click();
    await dialog.getByText("Use at least 8 characters.").waitFor();
    await dialog.getByLabel("Vault password (min 8 characters)").fill(PASSWORD);
    await dialog.getByRole("button", { name: "Create vault" }).click();
    await dialog.getByText("Passwords don’t match.").waitFor();
    await dialog.getByLabel("Confirm password").fill(PASSWORD);
    await dialog.getByRole("button", { name: "Create vault" }).click();

    const step = page.getByRole("dialog", { name: "Save your recovery code" });
    await step.waitFor();
    const code = (await step.getByTestId("recovery-code").textContent())!;
    expect(code).toMatch(/^[A-Z0-9]+(-[A-Z0-9]+)+$/);
    await page.keyboard.press("Escape");
    await page.mouse.click(5, 400); // the backdrop
    await step.waitFor();

    await step.getByRole("button", { name: "I saved it — done" }).click();
    await step.waitFor({ state: "detached" });
    expect(await page.getByText(code).count()).toBe(0);
    const vaults = await a.invoke<{ name: string; apps: string[]; locked: boolean }[]>("list_vaults");
    expect(vaults.map((v) => ({ name: v.name, apps: v.apps }))).toEqual([{ name: "Vault", apps: ["notes"] }]);
    // the code really opens the vault
    const [made] = await a.invoke<{ uuid: string }[]>("list_vaults");
    await a.invoke("relock_vault", { uuid: made.uuid });
    await a.invoke("unlock_vault_with_recovery", { uuid: made.uuid, recoveryCode: code });
    expect(a.errors).toEqual([]);
  });
});
