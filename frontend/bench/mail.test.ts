// The message list of a folder of 50,000 local messages against one of 500:
// opening the folder to its first rows painted, loading pages of 50 to
// its first 500 messages and scrolling them end to end.
import { mkdirSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import type { Page } from "playwright-core";
import { describe, expect, it } from "vitest";
import { QUIET_SYNC_MS } from "../tests/browser/support/largeTodo";
import { realRoad, type Device, type StandInServer } from "../tests/browser/support/realRoad";
import { cloneRows, rowsOf, UUID_SQL, wordsSql } from "./support/database";
import { median, medianOf, percentile, report, scrollThrough, timeToPaint } from "./support/measure";
import { profiled } from "./support/profile";

const LARGE = { folder: "Inbox", messages: 50_000 };
const SMALL = { folder: "Small", messages: 500 };
const PAGE = 50;
/** Pages loaded on each side: the small folder's every message. */
const PAGES = SMALL.messages / PAGE;
const ROW_HEIGHT = 64;
const TRIES = 3;
/** Rounds of open, load and scroll on each side in turn. */
const ROUNDS = 2;
const SCROLLER = '[data-testid="message-scroller"]';
const LISTBOX = `${SCROLLER} [role="listbox"]`;

function mailFile(subject: string): string {
  return ["From: Maria Silva <maria@example.com>", "To: me@example.com", `Subject: ${subject}`, `Date: ${new Date().toUTCString()}`, "Content-Type: text/plain; charset=utf-8", "", "Body.", ""].join("\r\n");
}

/** An account over the stand-in's mailbox with the two folders, one message each, synced in. */
async function connectMailbox(device: Device, server: StandInServer): Promise<void> {
  for (const folder of [LARGE.folder, SMALL.folder]) {
    mkdirSync(join(server.folder, "mailbox", folder), { recursive: true });
    writeFileSync(join(server.folder, "mailbox", folder, "1.eml"), mailFile(`First of ${folder}`));
  }
  const address = await device.invoke<string>("start_mail_oauth", { provider: "gmail" });
  const visited = await fetch(address, { redirect: "manual" });
  if (visited.status >= 400) throw new Error(`connecting the mail account failed: ${visited.status}`);
  await device.invoke("sync_now");
}

/** Fills `folder` to `messages` local messages, newest first a minute apart; gives the newest one's id. */
function fillFolder(device: Device, folder: string, messages: number): number {
  const [template] = rowsOf<{ id: number }>(
    device,
    `SELECT m.id FROM email_messages m JOIN email_folders f ON f.id = m.folder_id WHERE f.name = '${folder}' AND m.deleted_at IS NULL`,
  );
  if (!template) throw new Error(`no message arrived in ${folder}`);
  cloneRows(device, "email_messages", template.id, messages - 1, {
    uuid: UUID_SQL,
    provider_message_id: `'bench-${folder}-' || n.i`,
    provider_thread_id: `'bench-${folder}-' || n.i`,
    subject: wordsSql("n.i", 5),
    snippet: wordsSql("n.i + 7", 14),
    sent_at: "strftime('%Y-%m-%d %H:%M:%S', 'now', '-' || (n.i + 1) || ' minutes')",
    is_read: "n.i % 3 <> 0",
    has_attachments: "n.i % 7 = 0",
  });
  const [newest] = rowsOf<{ id: number; total: number }>(
    device,
    `SELECT m.id, (SELECT COUNT(*) FROM email_messages WHERE folder_id = f.id AND deleted_at IS NULL) AS total
       FROM email_messages m JOIN email_folders f ON f.id = m.folder_id
      WHERE f.name = '${folder}' AND m.deleted_at IS NULL ORDER BY m.sent_at DESC, m.id DESC LIMIT 1`,
  );
  expect(newest.total).toBe(messages);
  return newest.id;
}

const clickFolder = (name: string) =>
  `[...document.querySelectorAll('[data-testid="sidebar-slot"] button')].find((b) => b.textContent.includes(${JSON.stringify(name)})).click()`;
const showsRow = (id: number) => `document.querySelector('${SCROLLER} [data-key="${id}"]') !== null`;
const loadedRows = (rows: number) => `document.querySelector('${LISTBOX}')?.style.height === '${rows * ROW_HEIGHT}px'`;

async function openTime(page: Page, name: string, newest: number, other: string, otherNewest: number): Promise<number> {
  // the folder may be open already, scrolled down from its newest rows
  await page.evaluate(`document.querySelector('${SCROLLER}')?.scrollTo(0, 0)`);
  await page.evaluate(clickFolder(other));
  await page.waitForFunction(showsRow(otherNewest), null, { timeout: 120_000 });
  return timeToPaint(page, clickFolder(name), showsRow(newest));
}

/** From the folder's first page, each "Load more" to its rows painted, until PAGES pages are in. */
async function loadPages(page: Page): Promise<number[]> {
  const times: number[] = [];
  for (let pages = 2; pages <= PAGES; pages++) {
    await page.evaluate(`document.querySelector('${SCROLLER}').scrollTop = 1e9`);
    const more = `[...document.querySelectorAll('${SCROLLER} button')].find((b) => b.textContent === 'Load more' && !b.disabled)`;
    await page.waitForFunction(`${more} !== undefined`, null, { timeout: 120_000 });
    times.push(await timeToPaint(page, `${more}.click()`, loadedRows(pages * PAGE)));
  }
  return times;
}

describe("a mail folder of 50,000 messages", () => {
  const road = realRoad({ flags: ["email"] });

  it("opens, loads and scrolls as a folder of 500", { timeout: 1_200_000 }, async () => {
    const device = await road.device({ syncIntervalMs: QUIET_SYNC_MS });
    await device.signUp();
    await connectMailbox(device, road.server);
    const largeNewest = fillFolder(device, LARGE.folder, LARGE.messages);
    const smallNewest = fillFolder(device, SMALL.folder, SMALL.messages);

    const page = await device.open("/#/todo");
    await page.waitForFunction((key) => (localStorage.getItem(key) ?? "").includes("email"), `qiro_flags:${device.email}`);
    await page.evaluate(() => (location.hash = "#/email"));
    await page.getByTestId("sidebar-slot").getByRole("button", { name: new RegExp(SMALL.folder) }).waitFor({ timeout: 120_000 });

    // warm both folders once
    await openTime(page, LARGE.folder, largeNewest, SMALL.folder, smallNewest);
    await openTime(page, SMALL.folder, smallNewest, LARGE.folder, largeNewest);
    // the two sides in turn, so that the machine's changing load falls on both alike
    const sides = {
      large: { opens: [] as number[], loads: [] as number[], frames: [] as number[], folder: LARGE.folder, newest: largeNewest, other: SMALL.folder, otherNewest: smallNewest },
      small: { opens: [] as number[], loads: [] as number[], frames: [] as number[], folder: SMALL.folder, newest: smallNewest, other: LARGE.folder, otherNewest: largeNewest },
    };
    for (let round = 0; round < ROUNDS; round++) {
      for (const side of [sides.large, sides.small]) {
        const work = async () => {
          side.opens.push(await openTime(page, side.folder, side.newest, side.other, side.otherNewest));
          side.loads.push(...(await loadPages(page)));
          side.frames.push(...(await scrollThrough(page, SCROLLER, 150)).frames);
        };
        await (round === 0 && side === sides.large ? profiled(page, "opening, loading and scrolling the folder of 50,000", work) : work());
      }
    }

    // the list's two commands alone, for where an open's time goes
    const folders = rowsOf<{ id: number; name: string }>(device, "SELECT id, name FROM email_folders");
    const idOf = (name: string) => folders.find((f) => f.name === name)!.id;
    const commandTime = (name: string, limit: number) => async () => {
      const started = performance.now();
      await Promise.all([
        device.invoke("list_email_messages", { folderId: idOf(name), offset: 0, limit }),
        device.invoke("count_email_messages", { folderId: idOf(name) }),
      ]);
      return performance.now() - started;
    };
    const firstPage = [await medianOf(TRIES, commandTime(LARGE.folder, PAGE)), await medianOf(TRIES, commandTime(SMALL.folder, PAGE))];
    const lastPage = [await medianOf(TRIES, commandTime(LARGE.folder, PAGES * PAGE)), await medianOf(TRIES, commandTime(SMALL.folder, PAGES * PAGE))];

    const { large, small } = sides;
    report("mail open 50,000 ÷ 500 messages", median(large.opens), median(small.opens), 1.5);
    report("mail load a page of 50, 50,000 ÷ 500 messages", median(large.loads), median(small.loads), 1.5);
    report("mail scroll p95 frame 50,000 ÷ 500 messages", percentile(large.frames, 0.95), percentile(small.frames, 0.95), 1.5);
    console.log(`  (scrolled ${PAGES * PAGE} rows end to end ${ROUNDS} times a side: ${large.frames.length} ÷ ${small.frames.length} frames)`);
    console.log(`  (list_email_messages and count_email_messages alone: ${firstPage.map((t) => t.toFixed(0)).join(" ms ÷ ")} ms for ${PAGE} rows, ${lastPage.map((t) => t.toFixed(0)).join(" ms ÷ ")} ms for ${PAGES * PAGE})`);
    expect(device.errors).toEqual([]);
  });
});
