import { act, cleanup, fireEvent, render, screen, within } from "@testing-library/react";
import { describe, expect, it, vi } from "vitest";
import { CalyraClient } from "../../client/client";
import type { Capabilities } from "../../client/platform";
import type { NoteDbTableDto, NoteDbViewDto, NotePageDto } from "../../client/types";
import type { DbSelection } from "../storedState";
import { DatabaseView } from "./DatabaseView";

const view = (uuid: string, extra: Partial<NoteDbViewDto> = {}): NoteDbViewDto => ({
  uuid,
  pageUuid: "p",
  name: uuid.toUpperCase(),
  viewType: "dashboard",
  config: '{"widgets":[]}',
  visible: true,
  isDefault: false,
  position: 0,
  updatedAt: "",
  ...extra,
});
const table = (uuid: string, extra: Partial<NoteDbTableDto> = {}): NoteDbTableDto => ({
  uuid,
  pageUuid: "p",
  name: uuid.toUpperCase(),
  visible: true,
  position: 0,
  updatedAt: "",
  ...extra,
});
const page = { uuid: "p", parentUuid: null, title: "DB", icon: null, favorite: false, position: 0, kind: "database", updatedAt: "" } as NotePageDto;

class FakeClient extends CalyraClient {
  readonly platform = "test";
  readonly capabilities = {} as Capabilities;
  constructor(
    public views: NoteDbViewDto[],
    public tables: NoteDbTableDto[],
  ) {
    super();
  }
  updates: [string, object][] = [];
  listNoteDbViews = vi.fn(async () => this.views);
  listNoteDbTables = vi.fn(async () => this.tables);
  listNoteDbFields = vi.fn(async () => []);
  listNoteDbRows = vi.fn(async () => []);
  updateNoteDbView = vi.fn(async (uuid: string, changes: object) => {
    this.updates.push([uuid, changes]);
  });
}

async function setup(views: NoteDbViewDto[], tables: NoteDbTableDto[], selection: DbSelection | null = null) {
  const client = new FakeClient(views, tables);
  const onSelect = vi.fn();
  const result = render(<DatabaseView client={client} page={page} selection={selection} onSelect={onSelect} />);
  await act(async () => {});
  const toolbar = screen.getByRole("toolbar", { name: "Tables and views" });
  const lit = () => within(toolbar).queryAllByRole("button", { pressed: true }).map((b) => b.textContent);
  return { client, onSelect, toolbar, lit, rerender: (s: DbSelection | null) => result.rerender(<DatabaseView client={client} page={page} selection={s} onSelect={onSelect} />) };
}

describe("DatabaseView", () => {
  it("lists visible views, then visible tables, then Manage; lights what is shown", async () => {
    const { toolbar, lit } = await setup([view("v1"), view("v2", { visible: false, name: "" }), view("v3", { name: "" })], [table("t1"), table("t2", { visible: false })]);
    expect(within(toolbar).getAllByRole("button").map((b) => b.textContent)).toEqual(["V1", "Untitled view", "T1", "Manage"]);
    expect(lit()).toEqual(["V1"]);
  });

  it("keeps no selection when the default view is clicked without one, and closes the panel on a tab", async () => {
    const { toolbar, onSelect, lit } = await setup([view("v1"), view("v2", { isDefault: true })], [table("t1")]);
    expect(lit()).toEqual(["V2"]);
    fireEvent.click(within(toolbar).getByRole("button", { name: "V2" }));
    expect(onSelect).toHaveBeenLastCalledWith(null);
    fireEvent.click(within(toolbar).getByRole("button", { name: "V1" }));
    expect(onSelect).toHaveBeenLastCalledWith({ kind: "view", uuid: "v1" });
    fireEvent.click(within(toolbar).getByRole("button", { name: "Manage tables and views" }));
    expect(lit()).toEqual(["Manage"]);
    expect(screen.getByRole("region", { name: "Views" })).toBeTruthy();
    fireEvent.click(within(toolbar).getByRole("button", { name: "T1" }));
    expect(onSelect).toHaveBeenLastCalledWith({ kind: "table", uuid: "t1" });
    expect(screen.queryByRole("region", { name: "Views" })).toBeNull();
  });

  it("lights the table shown directly, not a view", async () => {
    const { lit, rerender } = await setup([view("v1")], [table("t1")], { kind: "table", uuid: "t1" });
    expect(lit()).toEqual(["T1"]);
    rerender({ kind: "table", uuid: "gone" });
    expect(lit()).toEqual(["V1"]);
  });

  it("makes a view the default first, then clears the others one after the other", async () => {
    const { client, toolbar } = await setup([view("a", { isDefault: true }), view("b"), view("c", { isDefault: true })], []);
    fireEvent.click(within(toolbar).getByRole("button", { name: "Manage tables and views" }));
    const rows = screen.getByRole("region", { name: "Views" });
    // "a" is the default (the smaller uuid of the two flagged)
    expect(within(rows).getAllByRole("button", { name: "Default view" })).toHaveLength(1);
    expect(within(rows).getAllByRole("button", { name: "Make default view" })).toHaveLength(2);
    fireEvent.click(within(rows.querySelector<HTMLElement>('[data-view-uuid="b"]')!).getByRole("button", { name: "Make default view" }));
    await act(async () => {});
    await act(async () => {});
    expect(client.updates).toEqual([
      ["b", { isDefault: true }],
      ["a", { isDefault: false }],
      ["c", { isDefault: false }],
    ]);
  });

  it("offers the first table when the page has none, and says a table view has no table", async () => {
    await setup([], []);
    expect(screen.getByRole("button", { name: "Add the first table" })).toBeTruthy();
    cleanup();
    await setup([view("v", { viewType: "table", config: "{}" })], []);
    expect(screen.getByText("This view has no table — add one in Manage.")).toBeTruthy();
  });
});
