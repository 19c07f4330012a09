import { fireEvent, render, screen, waitFor } from "@testing-library/react";
import { describe, expect, it, vi } from "vitest";
import type { CalyraClient } from "../../client/client";
import type { HistoryEntryDto, NoteBlockDto, NotePageDto } from "../../client/types";
import { historyEntry } from "../../services/history/testEntries";
import { PointInTimeView } from "./PointInTimeView";

// the read-only editor is BlockNote's; here only what it is given matters
vi.mock("./PagePreview", () => ({
  default: ({ blocks }: { blocks: { uuid: string }[] }) => <div data-testid="preview">{blocks.map((b) => b.uuid).join(",")}</div>,
}));

const page: NotePageDto = { uuid: "p", parentUuid: null, title: "", icon: null, favorite: false, position: 0, kind: "page", updatedAt: "" };
const T = "2026-03-04 10:02:00.000";
const entry = (uuid: string, minute: number, operation: HistoryEntryDto["operation"], value: unknown): HistoryEntryDto =>
  historyEntry({ id: minute * 10 + uuid.charCodeAt(0), entityType: "note_block", entityUuid: uuid, operation, field: operation === "update" ? "content" : null, value: value === null ? null : JSON.stringify(value), opTimestamp: `2026-03-04 10:0${minute}:00.000` });
const made = (content: string, position: number) => ({ content, plain_text: content, block_type: "paragraph", position });
const row = (uuid: string, content: string, position: number): NoteBlockDto => ({ uuid, pageUuid: "p", blockType: "paragraph", content, plainText: content, position, updatedAt: "" });

// A and B by T; then A edited, B deleted, C added; "old" predates the history
const history = [entry("c", 5, "create", made("c", 3000)), entry("b", 4, "delete", null), entry("a", 3, "update", "new"), entry("b", 1, "create", made("b", 2000)), entry("a", 1, "create", made("old", 1000))];
const current = [row("a", "new", 1000), row("c", "c", 3000), row("x", "ancient", 500)];

function mount(overrides: Partial<Record<keyof CalyraClient, unknown>> = {}) {
  const client = {
    getEntityHistory: vi.fn(async () => history),
    listNoteBlocks: vi.fn(async () => current),
    updateNoteBlock: vi.fn(async () => {}),
    addNoteBlock: vi.fn(async () => {}),
    deleteNoteBlock: vi.fn(async () => {}),
    ...overrides,
  } as unknown as CalyraClient;
  const onBack = vi.fn();
  render(<PointInTimeView client={client} page={page} at={T} onBack={onBack} />);
  return { client, onBack, restore: () => screen.getByRole("button", { name: "Restore this version" }) };
}

async function confirmRestore(restore: () => HTMLElement) {
  await waitFor(() => expect((restore() as HTMLButtonElement).disabled).toBe(false));
  fireEvent.click(restore());
  const dialog = await screen.findByRole("alertdialog", { name: "Restore this version" });
  expect(dialog.textContent).toContain("Restore will change 1, bring back 1, remove 1 block(s). The restore is recorded in history, so it can be undone the same way.");
  fireEvent.click(screen.getByRole("button", { name: "Restore" }));
}

describe("PointInTimeView", () => {
  it("tells the time, the untitled page and the blocks that predate the history, and shows the blocks at that time", async () => {
    mount();
    expect(screen.getByText("Reconstructing…")).toBeTruthy();
    await waitFor(() => expect(screen.getByTestId("preview").textContent?.split(",").sort()).toEqual(["a", "b"]));
    expect(screen.getByRole("status").textContent).toMatch(/^Viewing “Untitled” as of .+ — read-only · 1 block\(s\) predate history and won’t change$/);
  });

  it("writes the plan, then returns to the present", async () => {
    const { client, onBack, restore } = mount();
    await confirmRestore(restore);
    await waitFor(() => expect(onBack).toHaveBeenCalled());
    expect(client.updateNoteBlock).toHaveBeenCalledWith("a", "old", "old", "paragraph", 1000);
    expect(client.addNoteBlock).toHaveBeenCalledWith(expect.any(String), "p", "paragraph", "b", "b", 2000);
    expect(client.deleteNoteBlock).toHaveBeenCalledWith("c");
  });

  it("says the page may be mixed when the second call fails, and offers the restore again", async () => {
    const { client, onBack, restore } = mount({ addNoteBlock: vi.fn(async () => Promise.reject(new Error("refused"))) });
    await confirmRestore(restore);
    await screen.findByText("Restore failed part-way — the page may be mixed. Check its history and retry.");
    expect(screen.queryByTestId("preview")).toBeNull();
    expect(client.deleteNoteBlock).not.toHaveBeenCalled();
    expect(onBack).not.toHaveBeenCalled();
    expect((restore() as HTMLButtonElement).disabled).toBe(false);
    expect((screen.getByRole("button", { name: "Back to now" }) as HTMLButtonElement).disabled).toBe(false);
  });

  it("after a failed restore shows the plan the next attempt runs", async () => {
    // the edit of "a" went out before the create failed: a retry only brings back "b" and removes "c"
    const edited = [row("a", "old", 1000), row("c", "c", 3000), row("x", "ancient", 500)];
    const listNoteBlocks = vi.fn(async () => (listNoteBlocks.mock.calls.length <= 2 ? current : edited));
    const { restore } = mount({ listNoteBlocks, addNoteBlock: vi.fn(async () => Promise.reject(new Error("refused"))) });
    await confirmRestore(restore);
    await screen.findByText("Restore failed part-way — the page may be mixed. Check its history and retry.");
    fireEvent.click(restore());
    const dialog = await screen.findByRole("alertdialog", { name: "Restore this version" });
    await waitFor(() => expect(dialog.textContent).toContain("Restore will bring back 1, remove 1 block(s)."));
  });

  it.each([
    ["history", { getEntityHistory: vi.fn(async () => Promise.reject(new Error("down"))) }],
    ["blocks", { listNoteBlocks: vi.fn(async () => Promise.reject(new Error("down"))) }],
  ])("offers no restore when the %s cannot be read", async (_name, overrides) => {
    const { restore } = mount(overrides);
    await screen.findByText("Could not load this page’s history.");
    expect((restore() as HTMLButtonElement).disabled).toBe(true);
  });

  it("says so when the page had no blocks at that time", async () => {
    mount({ getEntityHistory: vi.fn(async () => history.filter((e) => e.opTimestamp > T)) });
    await screen.findByText("This page had no content at that time.");
  });
});
