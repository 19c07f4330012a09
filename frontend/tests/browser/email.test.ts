// The email module on the real road: the stand-in server's local mailbox
// connected through its one-time consent address, its folders in the
// settings and the sidebar, the provider's return banner, one current folder
// per pane, and disconnecting.
import { mkdirSync, mkdtempSync, readdirSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { createServer, type Server } from "node:http";
import { tmpdir } from "node:os";
import { join } from "node:path";
import type { Page, Request } from "playwright-core";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { POLL_MS, ROAD_TIMEOUT, realRoad, type Device } from "./support/realRoad";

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
const eventually = <T,>(read: () => T | Promise<T>) => expect.poll(read, { timeout: POLL_MS });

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

// ---- messages, readers and compose -------------------------------------------

const mailbox = mkdtempSync(join(tmpdir(), "qiro-email-mailbox-"));
for (const folder of ["Inbox", "Sent", "Drafts", "Archive"]) mkdirSync(join(mailbox, folder));

const dateOf = (n: number) => new Date(Date.UTC(2026, 0, 1, 8, 0, 0) + n * 3_600_000).toUTCString();

/** A message file; `n` orders them (the higher, the newer). */
function messageFile(n: number, { from = `Sender ${n} <sender${n}@example.org>`, to = "someone@example.org", headers = [] as string[], type = "text/plain; charset=utf-8", body = `Body of message ${n}.` } = {}): string {
  return [
    `From: ${from}`,
    `To: ${to}`,
    ...headers,
    `Subject: Message ${n}`,
    `Date: ${dateOf(n)}`,
    `Message-ID: <m${n}@example.org>`,
    "MIME-Version: 1.0",
    `Content-Type: ${type}`,
    "",
    body,
    "",
  ].join("\r\n");
}

const plainMessage = (n: number) => messageFile(n);

const withAttachment = (n: number) =>
  messageFile(n, {
    type: 'multipart/mixed; boundary="b1"',
    body: [
      "--b1",
      "Content-Type: text/plain; charset=utf-8",
      "",
      `Body of message ${n}.`,
      "--b1",
      'Content-Type: text/plain; name="notes.txt"',
      'Content-Disposition: attachment; filename="notes.txt"',
      "",
      "the attached notes",
      "--b1--",
    ].join("\r\n"),
  });

const htmlMessage = (n: number, html: string) => messageFile(n, { from: "Newsletter <news@example.org>", type: "text/html; charset=utf-8", body: html });

// 60 messages: the newest one carries an attachment
for (let n = 1; n <= 59; n++) writeFileSync(join(mailbox, "Inbox", `m${n}.eml`), plainMessage(n));
writeFileSync(join(mailbox, "Inbox", "m60.eml"), withAttachment(60));

describe("email messages, readers and compose", { timeout: ROAD_TIMEOUT }, () => {
  const road = realRoad({ flags: ["email"], mailbox });
  // a loopback server standing in for a newsletter's tracking pixel
  let pixel: Server;
  let pixelHits = 0;
  let pixelUrl = "";

  beforeAll(async () => {
    pixel = createServer((_req, res) => {
      pixelHits++;
      res.writeHead(200, { "content-type": "image/gif" });
      res.end(Buffer.from("R0lGODlhAQABAAAAACw=", "base64"));
    });
    await new Promise<void>((resolve) => pixel.listen(0, "127.0.0.1", resolve));
    const address = pixel.address();
    pixelUrl = `http://127.0.0.1:${typeof address === "object" && address ? address.port : 0}/pixel.gif`;
  });
  afterAll(async () => {
    await new Promise((resolve) => pixel?.close(resolve));
    rmSync(mailbox, { recursive: true, force: true });
  });

  const messageList = (page: Page) => page.getByRole("listbox", { name: "Messages" });
  const openFolder = (page: Page, name: string) =>
    page.getByTestId("sidebar-slot").getByRole("button", { name: new RegExp(`^${name}`) }).click();
  const listHeight = (page: Page) => messageList(page).evaluate((el) => (el as HTMLElement).style.height);

  it("lists the Inbox newest first, reads a message, downloads its attachment and loads more", async () => {
    const device = await road.device();
    await device.signUp();
    await connectThroughCommands(device);
    const page = await openEmail(device);
    await openFolder(page, "Inbox");
    const list = messageList(page);
    const first = list.getByRole("option").first();
    await first.getByText("Message 60").waitFor();
    await page.getByText("60 local").waitFor();
    expect(await first.getByText("Sender 60").evaluate((el) => Number(getComputedStyle(el).fontWeight))).toBeGreaterThanOrEqual(600);
    // 50 rows are loaded, and only those near the view are drawn
    expect(await listHeight(page)).toBe(`${50 * 64}px`);
    expect(await list.getByRole("option").count()).toBeLessThan(40);

    const opened = watchCommand(page, "open_external_url");
    await first.click();
    const reader = page.getByRole("article", { name: "Message 60" });
    await reader.getByText("sender60@example.org").waitFor();
    await page.frameLocator('iframe[title="Message body"]').getByText("Body of message 60.").waitFor();
    const [newest] = await device.invoke<{ id: number; isRead: boolean }[]>("list_email_messages", {
      folderId: (await folderNamed(device, "Inbox")).id,
      offset: 0,
      limit: 1,
    });
    await eventually(async () => (await device.invoke<{ isRead: boolean }>("get_email_message", { messageId: newest.id })).isRead).toBe(true);
    await eventually(() => first.getByText("Sender 60").evaluate((el) => Number(getComputedStyle(el).fontWeight))).toBeLessThan(600);

    await reader.getByTitle("Download notes.txt").click();
    await eventually(() => opened.length).toBe(1);
    expect(opened[0].url).toMatch(/\/api\/mail\/messages\/[0-9a-f-]+\/attachments\/[0-9a-f-]+\?ct=/);

    const scroller = page.getByTestId("message-scroller");
    await scroller.evaluate((el) => el.scrollTo(0, el.scrollHeight));
    await page.getByRole("button", { name: "Load more" }).click();
    await eventually(() => listHeight(page)).toBe(`${60 * 64}px`);
    await scroller.evaluate((el) => el.scrollTo(0, el.scrollHeight));
    await list.getByText("Message 1", { exact: true }).waitFor();
    expect(await list.getByRole("option").count()).toBeLessThan(40);
    await eventually(() => page.getByRole("button", { name: "Load more" }).count()).toBe(0);
    expect(device.errors).toEqual([]);
  });

  it("pages an online-only Inbox from the server, stars and deletes there, and loads remote images only when asked", async () => {
    writeFileSync(join(mailbox, "Inbox", "m61.eml"), htmlMessage(61, `<p>Our December news</p><img src="${pixelUrl}" alt="pixel">`));
    const device = await road.device();
    await device.signUp();
    await connectThroughCommands(device);
    const [account] = await device.invoke<{ uuid: string }[]>("list_email_accounts");
    const inbox = await folderNamed(device, "Inbox");
    await device.invoke("set_email_folder_offline_policy", { folderId: inbox.id, policy: "online", limit: null });
    await device.invoke("sync_now");
    const onServer = async () =>
      (await device.invoke<{ messages: { subject: string; isStarred: boolean }[] }>("list_online_messages", {
        accountUuid: account.uuid,
        folderUuid: inbox.uuid,
        pageToken: null,
        limit: 100,
      })).messages;

    const page = await openEmail(device);
    await openFolder(page, "Inbox");
    const list = messageList(page);
    await list.getByRole("option").first().getByText("Message 61").waitFor();
    expect(await listHeight(page)).toBe(`${50 * 64}px`);
    const scroller = page.getByTestId("message-scroller");
    await scroller.evaluate((el) => el.scrollTo(0, el.scrollHeight));
    await page.getByRole("button", { name: "Load more" }).click();
    await eventually(() => listHeight(page)).toBe(`${61 * 64}px`);
    await scroller.evaluate((el) => el.scrollTo(0, 0));

    const second = list.getByRole("option").nth(1);
    await second.getByText("Message 60").waitFor();
    await second.getByRole("button", { name: "Star" }).click();
    await second.getByRole("button", { name: "Unstar" }).waitFor();
    expect((await onServer()).find((m) => m.subject === "Message 60")?.isStarred).toBe(true);
    const third = list.getByRole("option").nth(2);
    await third.getByText("Message 59").waitFor();
    await third.hover();
    await third.getByRole("button", { name: "Delete" }).click();
    await list.getByText("Message 59", { exact: true }).waitFor({ state: "detached" });
    expect((await onServer()).map((m) => m.subject)).not.toContain("Message 59");

    await list.getByRole("option").first().click();
    const body = page.frameLocator('iframe[title="Message body"]');
    await body.getByText("Our December news").waitFor();
    await page.waitForTimeout(500);
    expect(pixelHits).toBe(0);
    await page.getByRole("button", { name: "Load images" }).click();
    await eventually(() => pixelHits).toBeGreaterThan(0);
    expect(device.errors).toEqual([]);
  });

  it("sends a new message through the outbox into the mailbox's Sent folder", async () => {
    const device = await road.device({ syncIntervalMs: 600_000 });
    await device.signUp();
    await connectThroughCommands(device);
    const page = await openEmail(device);
    await page.getByTestId("sidebar-slot").getByRole("button", { name: "Compose" }).click();
    await page.getByRole("heading", { name: "New message" }).waitFor();
    await page.getByLabel("To", { exact: true }).fill("friend@example.org");
    await page.getByLabel("Subject", { exact: true }).fill("Hello from the road");
    await page.getByPlaceholder("Write your message…").fill("See you on Friday.");
    const [account] = await device.invoke<{ id: number }[]>("list_email_accounts");
    await eventually(async () => (await device.invoke<{ subject: string }[]>("list_email_drafts", { accountId: account.id })).map((d) => d.subject)).toEqual([
      "Hello from the road",
    ]);
    // the server takes no pushes for now, so the queued draft waits in the outbox
    await road.server.control("/_dev/status", { route: "POST /api/sync/push", status: 503 });
    const entry = page.getByRole("button", { name: /Hello from the road/ });
    try {
      await page.getByRole("button", { name: "Send", exact: true }).click();
      await page.getByRole("heading", { name: "New message" }).waitFor({ state: "detached" });
      await page.getByTestId("sidebar-slot").getByRole("button", { name: /Drafts/ }).click();
      await entry.getByText("Queued").waitFor();
    } finally {
      await fetch(`${road.server.url}/_dev/status`, { method: "DELETE" });
    }
    await eventually(async () => {
      await device.invoke("sync_now");
      return entry.getByText("Sent", { exact: true }).count();
    }).toBe(1);
    const sentFiles = readdirSync(join(mailbox, "Sent")).map((f) => readFileSync(join(mailbox, "Sent", f), "utf8"));
    expect(sentFiles.some((text) => text.includes("Subject: Hello from the road") && text.includes("friend@example.org"))).toBe(true);
    expect(device.errors).toEqual([]);
  });

  it("leaves the own address out of a reply to all, and asks before moving into an online-only folder", async () => {
    const device = await road.device();
    const email = road.newEmail("reply");
    writeFileSync(
      join(mailbox, "Inbox", "m62.eml"),
      messageFile(62, { to: `${email.toUpperCase()}, carol@example.org`, headers: [`Cc: dave@example.org, ${email.toUpperCase()}`] }),
    );
    await device.signUp(email);
    await connectThroughCommands(device);
    const archive = await folderNamed(device, "Archive");
    await device.invoke("set_email_folder_offline_policy", { folderId: archive.id, policy: "online", limit: null });
    const page = await openEmail(device);
    await openFolder(page, "Inbox");
    const row = messageList(page).getByRole("option").first();
    await row.getByText("Message 62").waitFor();
    await row.click();
    await page.getByRole("button", { name: "Reply all" }).click();
    await page.getByRole("heading", { name: "Re: Message 62" }).waitFor();
    expect(await page.getByLabel("To", { exact: true }).inputValue()).toBe("sender62@example.org, carol@example.org");
    expect(await page.getByLabel("Cc", { exact: true }).inputValue()).toBe("dave@example.org");
    await page.getByRole("button", { name: "Close compose" }).click();

    await device.queueDialogs({ kind: "message", answer: false });
    await row.click({ button: "right" });
    const menu = page.getByRole("menu", { name: "Move to" });
    await menu.getByRole("menuitem", { name: /Archive/ }).getByText("online").waitFor();
    await menu.getByRole("menuitem", { name: /Archive/ }).click();
    await eventually(async () => (await device.dialogs()).map((d) => d.message)).toEqual([
      '"Archive" is online-only — this will remove the local copy once moved. Continue?',
    ]);
    await page.waitForTimeout(500);
    const inbox = await folderNamed(device, "Inbox");
    const subjects = (await device.invoke<{ subject: string }[]>("list_email_messages", { folderId: inbox.id, offset: 0, limit: 5 })).map((m) => m.subject);
    expect(subjects).toContain("Message 62");
    await row.getByText("Message 62").waitFor();
    expect(device.errors).toEqual([]);
  });
});
