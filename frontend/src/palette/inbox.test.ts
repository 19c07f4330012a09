import { describe, expect, it, vi } from "vitest";
import type { ListDto, NoteBlockDto, NotePageDto } from "../client/types";
import { addInboxTodo, captureInboxNote, inboxList, inboxPage } from "./inbox";

const list = (id: number, name: string, kind: "list" | "group" = "list") => ({ id, name, kind, uuid: `l${id}`, parentId: null, position: id }) as ListDto;
const page = (uuid: string, title = "Inbox", more: Partial<NotePageDto> = {}) =>
  ({ uuid, title, parentUuid: null, kind: "page", icon: null, favorite: false, position: 0, updatedAt: "", ...more }) as NotePageDto;
const DERIVED_U1 = "9acb9505-216f-5267-8860-176cb44d3e70";

describe("inboxList", () => {
  it.each<[string, ListDto[], number | null]>([
    ["the plain list named Inbox", [list(1, "Tasks"), list(4, "Inbox")], 4],
    ["a group named Inbox does not count", [list(2, "Inbox", "group"), list(1, "Tasks")], 1],
    ["list 1 when it is a plain list", [list(3, "Home"), list(1, "Tasks")], 1],
    ["not list 1 when it is a group", [list(1, "Areas", "group"), list(5, "Home"), list(6, "Work")], 5],
    ["no plain list at all", [list(1, "Areas", "group")], null],
  ])("%s", (_, lists, id) => {
    expect(inboxList(lists)?.id ?? null).toBe(id);
  });
});

describe("inboxPage", () => {
  it.each<[string, NotePageDto[], string | null, string | null]>([
    ["the derived one among several", [page("a"), page(DERIVED_U1), page("z")], DERIVED_U1, DERIVED_U1],
    ["else the first by uuid", [page("m"), page("c")], DERIVED_U1, "c"],
    [
      "only top-level pages of kind page titled Inbox",
      [page("a", "Inbox", { parentUuid: "x" }), page("b", "Inbox", { kind: "folder" }), page("c", "inbox"), page("d")],
      null,
      "d",
    ],
    ["none", [page("a", "Notes")], null, null],
  ])("%s", (_, pages, derived, expected) => {
    expect(inboxPage(pages, derived)?.uuid ?? null).toBe(expected);
  });
});

function fakeClient(pages: NotePageDto[], blocks: Partial<NoteBlockDto>[], account: { userId: string } | null) {
  return {
    listLists: vi.fn(async () => [list(1, "Tasks"), list(2, "Inbox")]),
    addTask: vi.fn(async () => 1),
    listNotePages: vi.fn(async () => pages),
    currentAuth: vi.fn(async () => (account ? { ...account, email: "e" } : null)),
    addNotePage: vi.fn(async (_p: string | null, _t: string, _k?: string, uuid?: string | null) => uuid ?? "new-page"),
    listNoteBlocks: vi.fn(async () => blocks as NoteBlockDto[]),
    addNoteBlock: vi.fn(async () => {}),
  };
}

describe("captures", () => {
  it("a todo goes to the Inbox list trimmed; blank text adds nothing", async () => {
    const client = fakeClient([], [], null);
    await addInboxTodo(client, "  Buy milk ");
    await addInboxTodo(client, "   ");
    expect(client.addTask.mock.calls).toEqual([[2, "Buy milk", { sectionId: null, dueDate: null }]]);
  });

  it("makes the Inbox page with the derived uuid and puts the first block at 1000", async () => {
    const client = fakeClient([page("other", "Notes")], [], { userId: "u1" });
    await captureInboxNote(client, " Call Ann ");
    expect(client.addNotePage.mock.calls).toEqual([[null, "Inbox", "page", DERIVED_U1]]);
    const [uuid, pageUuid, type, content, plain, position] = client.addNoteBlock.mock.calls[0] as unknown as unknown[];
    expect([pageUuid, type, plain, position]).toEqual([DERIVED_U1, "paragraph", "Call Ann", 1000]);
    expect(uuid).toMatch(/^[0-9a-f-]{36}$/);
    expect(JSON.parse(content as string)).toEqual({
      type: "paragraph",
      props: {},
      content: [{ type: "text", text: "Call Ann", styles: {} }],
      children: [],
    });
  });

  it("appends after the largest position of an existing Inbox; no account makes a page without uuid", async () => {
    const existing = fakeClient([page("p1")], [{ position: 2500 }, { position: 1000 }], null);
    await captureInboxNote(existing, "x");
    expect(existing.addNotePage).not.toHaveBeenCalled();
    expect(existing.addNoteBlock.mock.calls[0].slice(1, 2).concat(existing.addNoteBlock.mock.calls[0].slice(5))).toEqual(["p1", 3500]);

    const anonymous = fakeClient([], [], null);
    await captureInboxNote(anonymous, "y");
    expect(anonymous.addNotePage.mock.calls).toEqual([[null, "Inbox", "page", null]]);
  });
});
