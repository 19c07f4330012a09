// The palette's two captures: a todo into the Inbox list and a paragraph at
// the end of the Inbox note page (made on first use).

import type { CalyraApi } from "../client/api";
import type { ListDto, NotePageDto } from "../client/types";
import { uuidV5 } from "../services/uuidV5";

/** Every device of an account derives the same Inbox page uuid in this namespace. */
export const NOTES_INBOX_NAMESPACE = "3f0c9a2e-7b1d-4b8f-9c6a-2d5e8f1a4b7c";
const INBOX = "Inbox";
const POSITION_STEP = 1000;

type Client = Pick<CalyraApi, "listLists" | "addTask" | "listNotePages" | "currentAuth" | "addNotePage" | "listNoteBlocks" | "addNoteBlock">;

/**
 * The list a captured todo goes to: the list named "Inbox", else list 1, else
 * the first list. Groups only hold other lists, so only plain lists count:
 * a task in a group would never be shown.
 */
export function inboxList(lists: readonly ListDto[]): ListDto | null {
  const plain = lists.filter((l) => l.kind === "list");
  return plain.find((l) => l.name === INBOX) ?? plain.find((l) => l.id === 1) ?? plain[0] ?? null;
}

/** Adds `title` to the Inbox list; without any list there is nowhere to put it. */
export async function addInboxTodo(client: Client, title: string): Promise<void> {
  const text = title.trim();
  if (text === "") return;
  const target = inboxList(await client.listLists());
  if (!target) throw new Error("There is no list to add the todo to.");
  await client.addTask(target.id, text, { sectionId: null, dueDate: null });
}

/** The Inbox page among `pages`: the one with the derived uuid, else the first by uuid. */
export function inboxPage(pages: readonly NotePageDto[], derived: string | null): NotePageDto | null {
  const candidates = pages
    .filter((p) => p.parentUuid === null && p.kind === "page" && p.title === INBOX)
    .sort((a, b) => (a.uuid < b.uuid ? -1 : a.uuid > b.uuid ? 1 : 0));
  return candidates.find((p) => p.uuid === derived) ?? candidates[0] ?? null;
}

/** A paragraph block's stored content holding `text` without styles. */
export function paragraphContent(text: string): string {
  return JSON.stringify({ type: "paragraph", props: {}, content: [{ type: "text", text, styles: {} }], children: [] });
}

/** Appends `text` as a paragraph to the Inbox page, making the page first when there is none. */
export async function captureInboxNote(client: Client, text: string): Promise<void> {
  const plain = text.trim();
  if (plain === "") return;
  const [pages, account] = await Promise.all([client.listNotePages(), client.currentAuth().catch(() => null)]);
  const derived = account ? await uuidV5(NOTES_INBOX_NAMESPACE, `${account.userId}|notes-inbox`) : null;
  const found = inboxPage(pages, derived);
  const pageUuid = found ? found.uuid : await client.addNotePage(null, INBOX, "page", derived);
  const blocks = await client.listNoteBlocks(pageUuid);
  const position = blocks.reduce((max, b) => Math.max(max, b.position), 0) + POSITION_STEP;
  await client.addNoteBlock(crypto.randomUUID(), pageUuid, "paragraph", paragraphContent(plain), plain, position);
}
