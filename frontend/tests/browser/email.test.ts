// The email module on the real road: the stand-in server's local mailbox
// connected through its one-time consent address, its folders in the
// settings and the sidebar, the provider's return banner, one current folder
// per pane, and disconnecting.
import type { Page, Request } from "playwright-core";
import { describe, expect, it } from "vitest";
import { ROAD_TIMEOUT, realRoad, type Device } from "./support/realRoad";

interface Folder {
  id: number;
  uuid: string;
  name: string;
  offlinePolicy: string;
  offlineLimit: number | null;
}

/** The payloads the page sent for one command, as the page's bridge posts them. */
function watchCommand(page: Page, command: string): any[] {
  const seen: any[] = [];
  page.on("request", (request: Request) => {
    if (request.method() === "POST" && new URL(request.url()).pathname === `/invoke/${command}`) seen.push(request.postDataJSON());
  });
  return seen;
}

/** Visits the one-time consent address as the system browser would, then syncs the account in. */
async function finishConnect(device: Device, consentUrl: string): Promise<void> {
  const visit = await fetch(consentUrl, { redirect: "manual" });
  expect(visit.status).toBeLessThan(400);
  await device.invoke("sync_now");
}

async function connectThroughCommands(device: Device): Promise<void> {
  await finishConnect(device, await device.invoke<string>("start_mail_oauth", { provider: "gmail" }));
}

async function foldersOf(device: Device): Promise<Folder[]> {
  const [account] = await device.invoke<{ id: number }[]>("list_email_accounts");
  return device.invoke<Folder[]>("list_email_folders", { accountId: account.id });
}

/** A poll that allows for the slow sanitizer build on a busy machine. */
const eventually = <T,>(read: () => T | Promise<T>) => expect.poll(read, { timeout: 15_000 });

const folderNamed = async (device: Device, name: string) => (await foldersOf(device)).find((f) => f.name === name)!;

/**
 * Opens the email module: the page starts elsewhere until the account's flags
 * (which show the module) have arrived, since a hidden module's route leads
 * to todo.
 */
async function openEmail(device: Device): Promise<Page> {
  const page = await device.open("/#/todo");
  await page.waitForFunction((key) => (localStorage.getItem(key) ?? "").includes("email"), `qiro_flags:${device.email}`);
  await page.evaluate(() => (location.hash = "#/email"));
  await page.getByRole("region", { name: /^Email pane/ }).first().waitFor();
  return page;
}

describe("email accounts and folders", { timeout: ROAD_TIMEOUT }, () => {
  const road = realRoad({ flags: ["email"] });

  it("connects a mailbox, keeps its folders offline as chosen and disconnects it", async () => {
    const device = await road.device();
    await device.signUp();
    const page = await openEmail(device);
    await page.getByText("Connect your Gmail or Outlook mailbox to read mail in Qirō.").waitFor();
    await page.getByRole("button", { name: "Open email settings" }).click();
    await page.getByRole("heading", { name: "Email settings" }).waitFor();
    await page.getByRole("button", { name: "Connect Outlook" }).waitFor();

    const opened = watchCommand(page, "open_external_url");
    await page.getByRole("button", { name: "Connect Gmail" }).click();
    await eventually(() => opened.length).toBe(1);
    expect(opened[0].url).toMatch(/\/api\/mail\/oauth\/callback\?state=/);
    await finishConnect(device, opened[0].url);

    const card = page.getByRole("article", { name: device.email });
    await card.getByText("Connected", { exact: true }).waitFor();
    await card.getByText("Gmail").waitFor();
    for (const name of ["Inbox", "Sent"]) {
      expect(await card.getByRole("checkbox", { name: `Keep ${name} offline` }).isChecked()).toBe(true);
    }
    const sidebar = page.getByTestId("sidebar-slot");
    await sidebar.getByRole("button", { name: /Inbox/ }).waitFor();
    await sidebar.getByRole("button", { name: /Sent/ }).waitFor();

    // "Keep": a fraction goes back without a call; 0 and then blank are stored
    const policies = watchCommand(page, "set_email_folder_offline_policy");
    const keep = card.getByRole("textbox", { name: "Keep Inbox" });
    await keep.fill("12.5");
    await keep.press("Enter");
    await eventually(() => keep.inputValue()).toBe("");
    await keep.fill("0");
    await keep.press("Tab");
    await eventually(async () => (await folderNamed(device, "Inbox")).offlineLimit).toBe(0);
    await eventually(() => keep.inputValue()).toBe("0");
    await keep.fill("");
    await keep.press("Enter");
    await eventually(async () => (await folderNamed(device, "Inbox")).offlineLimit).toBeNull();
    expect(policies.map((p) => p.limit)).toEqual([0, null]);

    // unchecking "Offline" asks; Cancel keeps the folder offline, OK makes it online-only
    const sent = card.getByRole("checkbox", { name: "Keep Sent offline" });
    await device.queueDialogs({ kind: "message", answer: false });
    await sent.click();
    await eventually(async () => (await device.dialogs()).length).toBe(1);
    expect(await sent.isChecked()).toBe(true);
    expect((await folderNamed(device, "Sent")).offlinePolicy).toBe("offline");
    await device.queueDialogs({ kind: "message", answer: true });
    await sent.click();
    await eventually(async () => (await folderNamed(device, "Sent")).offlinePolicy).toBe("online");
    await eventually(() => sent.isChecked()).toBe(false);
    expect((await device.dialogs()).map((d) => d.message)).toEqual([
      'Make "Sent" online-only? This removes its locally stored copies on all devices; the mail stays in your provider mailbox.',
      'Make "Sent" online-only? This removes its locally stored copies on all devices; the mail stays in your provider mailbox.',
    ]);
    await card.getByRole("row", { name: /Sent/ }).getByText("—").waitFor();

    // disconnecting removes the account once the change is synced back
    await device.queueDialogs({ kind: "message", answer: true });
    await card.getByRole("button", { name: "Disconnect" }).click();
    await eventually(async () => (await device.dialogs()).at(-1)?.message).toBe(
      `Disconnect ${device.email}? Its folders and locally stored mail are removed from all devices; nothing changes in the provider mailbox.`,
    );
    await eventually(async () => {
      await device.invoke("sync_now");
      return (await device.invoke<unknown[]>("list_email_accounts")).length;
    }).toBe(0);
    await page.getByRole("button", { name: "Back to mail" }).click();
    await page.getByText("Connect your Gmail or Outlook mailbox to read mail in Qirō.").waitFor();
    await sidebar.getByText("No mailbox connected yet.").waitFor();
    expect(device.errors).toEqual([]);
  });

  it("shows the cancelled banner for a denied consent and drops the parameter", async () => {
    const device = await road.device();
    await device.signUp();
    const page = await openEmail(device);
    await page.getByRole("button", { name: "Open email settings" }).waitFor();
    await page.evaluate(() => (location.hash = "#/email?mail_error=denied"));
    const banner = page.getByRole("alert").filter({ hasText: "Connection cancelled — consent was denied." });
    await banner.waitFor();
    await page.waitForFunction(() => location.hash === "#/email");
    await banner.waitFor({ state: "detached", timeout: 8000 });
    expect(device.errors).toEqual([]);
  });

  it("keeps a current folder for each of two panes", async () => {
    const device = await road.device();
    await device.signUp();
    await connectThroughCommands(device);
    const page = await openEmail(device);
    const sidebar = page.getByTestId("sidebar-slot");
    await sidebar.getByRole("button", { name: /Sent/ }).click();
    await page.getByRole("button", { name: "Email", exact: true }).click();
    await page.getByRole("menuitem", { name: "Split view" }).click();
    const second = page.getByRole("region", { name: "Email pane (active)" });
    await second.waitFor();
    await sidebar.getByRole("button", { name: /Inbox/ }).click();
    const [inbox, sent] = [await folderNamed(device, "Inbox"), await folderNamed(device, "Sent")];
    const keys = () =>
      page.evaluate(() => [localStorage.getItem("qiro_email_active_folder"), localStorage.getItem("qiro_email_active_folder~2")]);
    await eventually(keys).toEqual([sent.uuid, inbox.uuid]);
    await page.reload();
    await page.getByRole("region", { name: "Email pane", exact: true }).getByRole("heading", { name: "Sent" }).waitFor();
    await page.getByRole("region", { name: "Email pane (active)" }).getByRole("heading", { name: "Inbox" }).waitFor();
    expect(device.errors).toEqual([]);
  });
});
