import { describe, expect, it } from "vitest";
import type { NoteDbTableDto, NoteDbViewDto } from "../../client/types";
import { defaultChanges, defaultView, litTab, resolveContent, selectionForView } from "./content";

const view = (uuid: string, extra: Partial<NoteDbViewDto> = {}): NoteDbViewDto => ({
  uuid,
  pageUuid: "p",
  name: uuid,
  viewType: "table",
  config: "{}",
  visible: true,
  isDefault: false,
  position: 0,
  updatedAt: "",
  ...extra,
});
const table = (uuid: string, visible = true): NoteDbTableDto => ({ uuid, pageUuid: "p", name: uuid, visible, position: 0, updatedAt: "" });
const shown = (c: ReturnType<typeof resolveContent>) =>
  c.kind === "empty" ? "empty" : c.kind === "table" ? `table ${c.table.uuid}` : `${c.kind} ${c.view.uuid}${c.kind === "view" ? ` on ${c.table?.uuid ?? "none"}` : ""}`;

describe("defaultView", () => {
  it.each<[string, NoteDbViewDto[], string | undefined]>([
    ["the first view, hidden too, when none is flagged", [view("b", { visible: false }), view("a")], "b"],
    ["the flagged one", [view("a"), view("b", { isDefault: true })], "b"],
    ["of two flagged, the smaller uuid", [view("c", { isDefault: true }), view("b", { isDefault: true }), view("a")], "b"],
    ["none without views", [], undefined],
  ])("%s", (_, views, expected) => {
    expect(defaultView(views)?.uuid).toBe(expected);
  });
});

describe("resolveContent", () => {
  const t1 = table("t1");
  const t2 = table("t2");
  it.each<[string, NoteDbViewDto[], NoteDbTableDto[], Parameters<typeof resolveContent>[2], string]>([
    ["a selected view", [view("v1"), view("v2", { config: '{"table_uuid":"t2"}' })], [t1, t2], { kind: "view", uuid: "v2" }, "view v2 on t2"],
    ["a selected table", [view("v1")], [t1, t2], { kind: "table", uuid: "t2" }, "table t2"],
    ["a selection naming nothing: the default view", [view("v1"), view("v2", { isDefault: true })], [t1], { kind: "table", uuid: "gone" }, "view v2 on t1"],
    ["no views: the first visible table", [], [table("h", false), t2], null, "table t2"],
    ["only hidden tables: the empty page", [], [table("h", false)], null, "empty"],
    ["nothing at all", [], [], null, "empty"],
    ["a view whose table is gone: the first table", [view("v1", { config: '{"table_uuid":"gone"}' })], [t2, t1], null, "view v1 on t2"],
    ["a view with no table left", [view("v1", { config: '{"table_uuid":"t1"}' })], [], null, "view v1 on none"],
    ["an unknown view type is a table view", [view("v1", { viewType: "kanban" })], [t1], null, "view v1 on t1"],
    ["a dashboard", [view("d", { viewType: "dashboard" })], [t1], null, "dashboard d"],
    ["a hidden view can still be selected", [view("v1"), view("v2", { visible: false })], [t1], { kind: "view", uuid: "v2" }, "view v2 on t1"],
  ])("%s", (_, views, tables, selection, expected) => {
    expect(shown(resolveContent(views, tables, selection))).toBe(expected);
  });

  it("passes the view's stored columns and sort", () => {
    const c = resolveContent([view("v", { config: '{"table_uuid":"t1","columns":["a"],"sort":[{"field":"a","dir":"desc"}]}' })], [t1], null);
    expect(c).toMatchObject({ columns: ["a"], sort: [{ field: "a", dir: "desc" }] });
    expect(litTab(c)).toEqual({ kind: "view", uuid: "v" });
  });
});

describe("view tabs and the default flag", () => {
  const views = [view("a"), view("b", { isDefault: true }), view("c", { isDefault: true })];
  it("keeps no selection when the default view is chosen without one", () => {
    expect(selectionForView(views, null, "b")).toBeNull();
    expect(selectionForView(views, null, "a")).toEqual({ kind: "view", uuid: "a" });
    expect(selectionForView(views, { kind: "view", uuid: "a" }, "b")).toEqual({ kind: "view", uuid: "b" });
  });

  it("sets the chosen view first, then clears every other flagged one", () => {
    expect(defaultChanges(views, "a")).toEqual([
      { uuid: "a", isDefault: true },
      { uuid: "b", isDefault: false },
      { uuid: "c", isDefault: false },
    ]);
    expect(defaultChanges(views, "c")).toEqual([
      { uuid: "c", isDefault: true },
      { uuid: "b", isDefault: false },
    ]);
  });
});
