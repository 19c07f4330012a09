import { act, cleanup, fireEvent, render, screen, within } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { CalyraClient } from "../../client/client";
import type { Capabilities } from "../../client/platform";
import type { NoteDbFieldDto, NoteDbRowDto, NoteDbTableDto, NoteDbViewDto } from "../../client/types";
import * as report from "../../client/report";
import { Dashboard } from "./Dashboard";
import { frameOver } from "../../../tests/support/frame";

const TABLE: NoteDbTableDto = { uuid: "t1", pageUuid: "p", name: "Savings", visible: true, position: 0, updatedAt: "" };
const OTHER: NoteDbTableDto = { uuid: "t2", pageUuid: "p", name: "Buckets", visible: true, position: 1, updatedAt: "" };
const field = (uuid: string, name: string, fieldType: string, tableUuid = "t1"): NoteDbFieldDto => ({ uuid, tableUuid, name, fieldType, config: "{}", position: 0, updatedAt: "" });
const row = (uuid: string, data: object, tableUuid = "t1"): NoteDbRowDto => ({ uuid, tableUuid, data: JSON.stringify(data), position: 0, updatedAt: "" });

class FakeClient extends CalyraClient {
  readonly platform = "test";
  readonly capabilities = {} as Capabilities;
  fields: Record<string, NoteDbFieldDto[]> = {
    t1: [field("when", "Date", "date"), field("amount", "Amount", "number")],
    t2: [field("name", "Name", "text", "t2"), field("goal", "Goal", "number", "t2"), field("note", "Note", "text", "t2")],
  };
  rows: Record<string, NoteDbRowDto[]> = {
    t1: [row("a", { when: "2027-01-01", amount: 10 }), row("b", { when: "2027-01-02", amount: 7 })],
    t2: [],
  };
  listNoteDbFields = vi.fn(async (uuid: string) => this.fields[uuid] ?? []);
  listNoteDbRows = vi.fn(async (uuid: string) => this.rows[uuid] ?? []);
  configs: string[] = [];
  updateNoteDbView = vi.fn(async (_uuid: string, changes: { config?: string | null }) => {
    this.configs.push(changes.config ?? "");
  });
}

const view = (widgets: object[]): NoteDbViewDto => ({
  uuid: "v1",
  pageUuid: "p",
  name: "Overview",
  viewType: "dashboard",
  config: JSON.stringify({ widgets }),
  visible: true,
  isDefault: true,
  position: 0,
  updatedAt: "",
});

async function setup(widgets: object[]) {
  const client = new FakeClient();
  render(<Dashboard client={client} view={view(widgets)} tables={[TABLE, OTHER]} />);
  await act(async () => {});
  return client;
}

afterEach(() => {
  cleanup();
  localStorage.clear();
});

describe("Dashboard", () => {
  it("moves over the whole list, writing made-up ids and an unknown widget unchanged", async () => {
    const client = await setup([{ type: "heading", title: "Money" }, { type: "stat", table_uuid: "t1", field: "amount", agg: "delta" }, { type: "map", zoom: 2 }]);
    const card = screen.getByRole("article", { name: "Stat" });
    expect(within(card).getByText("-3").className).toContain("text-destructive");
    expect(within(screen.getByRole("article", { name: "Unsupported widget" })).queryByRole("button", { name: "Edit widget" })).toBeNull();
    expect(within(screen.getByRole("article", { name: "Unsupported widget" })).getByRole("button", { name: "Move down" })).toHaveProperty("disabled", true);
    fireEvent.click(within(card).getByRole("button", { name: "Move up" }));
    expect(JSON.parse(client.configs[0])).toEqual({
      widgets: [
        { id: "w1", type: "stat", title: "", table_uuid: "t1", field: "amount", agg: "delta" },
        { id: "w0", type: "heading", title: "Money", level: 2 },
        { type: "map", zoom: 2 },
      ],
    });
  });

  it("folds a section, stores the fold and cleans folds of headings that are gone", async () => {
    localStorage.setItem("qiro_notes_dash_folds_v1", '["gone"]');
    await setup([{ id: "h", type: "heading", title: "Money" }, { id: "s", type: "stat" }, { id: "f", type: "formula", formula: "1+1" }]);
    expect(localStorage.getItem("qiro_notes_dash_folds_v1")).toBeNull();
    fireEvent.click(screen.getByRole("button", { name: "Collapse section" }));
    expect(screen.getByRole("button", { name: "Expand section" }).getAttribute("aria-expanded")).toBe("false");
    expect(screen.getByText("2 hidden")).toBeTruthy();
    expect(screen.queryByRole("article")).toBeNull();
    expect(localStorage.getItem("qiro_notes_dash_folds_v1")).toBe('["h"]');
  });

  it("asks before deleting, naming the widget", async () => {
    const client = await setup([{ id: "f", type: "formula", title: "Net", formula: "1/0" }, { id: "g", type: "formula", formula: "3 %" }]);
    expect(within(screen.getByRole("article", { name: "Net" })).getByText("division by zero")).toBeTruthy();
    expect(within(screen.getByRole("article", { name: "Formula" })).getByText("unexpected character '%'")).toBeTruthy();
    fireEvent.click(within(screen.getByRole("article", { name: "Net" })).getByRole("button", { name: "Delete widget" }));
    const ask = screen.getByRole("alertdialog", { name: "Delete widget?" });
    expect(ask.textContent).toContain(`"Net" will be removed from this dashboard. This can't be undone.`);
    fireEvent.click(within(ask).getByRole("button", { name: "Delete" }));
    expect(JSON.parse(client.configs[0]).widgets.map((w: { id: string }) => w.id)).toEqual(["g"]);
  });

  it("adds a widget from the dialog with a new id, keeps the id when editing", async () => {
    vi.spyOn(Date, "now").mockReturnValue(36 ** 4);
    const client = await setup([{ id: "s", type: "stat", title: "Old", table_uuid: "t1", field: "amount", agg: "sum" }]);
    fireEvent.click(screen.getByRole("button", { name: "Add widget" }));
    const add = screen.getByRole("dialog", { name: "Add widget" });
    fireEvent.change(within(add).getByRole("combobox", { name: "Kind" }), { target: { value: "bars" } });
    fireEvent.change(within(add).getByRole("combobox", { name: "Table" }), { target: { value: "t2" } });
    await act(async () => {});
    fireEvent.change(within(add).getByRole("combobox", { name: "Goal…" }), { target: { value: "goal" } });
    expect(within(within(add).getByRole("combobox", { name: "Value…" })).getAllByRole("option").map((o) => o.textContent)).toEqual(["Value…", "Goal"]);
    fireEvent.click(within(add).getByRole("button", { name: "Add widget" }));
    expect(JSON.parse(client.configs[0]).widgets[1]).toEqual({ id: "w10000", type: "bars", title: "", table_uuid: "t2", label_field: null, value_field: null, goal_field: "goal" });

    fireEvent.click(within(screen.getByRole("article", { name: "Old" })).getByRole("button", { name: "Edit widget" }));
    const edit = screen.getByRole("dialog", { name: "Edit widget" });
    fireEvent.change(within(edit).getByRole("textbox", { name: "Title" }), { target: { value: "  Spent " } });
    fireEvent.change(within(edit).getByRole("combobox", { name: "Aggregation" }), { target: { value: "delta" } });
    fireEvent.click(within(edit).getByRole("button", { name: "Save" }));
    expect(JSON.parse(client.configs[1]).widgets).toEqual([{ id: "s", type: "stat", title: "Spent", table_uuid: "t1", field: "amount", agg: "delta" }]);
    vi.restoreAllMocks();
  });

  it("reads each table once per change for all the widgets shown", async () => {
    const client = await setup([
      { id: "s", type: "stat", title: "Total", table_uuid: "t1", field: "amount", agg: "sum" },
      { id: "r", type: "rows", table_uuid: "t1" },
      { id: "f", type: "formula", title: "Net", formula: "sum(Savings.amount) - sum(Buckets.goal)" },
      { id: "b", type: "bars", table_uuid: "t2" },
      { id: "h", type: "heading", title: "Later" },
      { id: "c", type: "chart", table_uuid: "t3" },
    ]);
    fireEvent.click(screen.getByRole("button", { name: "Collapse section" }));
    await act(async () => {});
    const reads = () => ["t1", "t2", "t3"].map((uuid) => client.listNoteDbRows.mock.calls.filter(([t]) => t === uuid).length);
    const [t1, t2, t3] = reads();
    client.rows.t1 = [...client.rows.t1, row("c", { when: "2027-01-03", amount: 5 })];
    await act(async () => client.emitChange());
    await frameOver();
    // the folded chart's table is read no more
    expect(reads()).toEqual([t1 + 1, t2 + 1, t3]);
    expect(within(screen.getByRole("article", { name: "Total" })).getByText("22")).toBeTruthy();
    expect(within(screen.getByRole("article", { name: "Net" })).getByText("22")).toBeTruthy();
  });

  it("keeps what a table showed when its read fails, and still shows the others' changes", async () => {
    const spy = vi.spyOn(report, "reportClientError").mockImplementation(() => {});
    const client = await setup([
      { id: "s", type: "stat", title: "Total", table_uuid: "t1", field: "amount", agg: "sum" },
      { id: "t", type: "stat", title: "Goals", table_uuid: "t2", field: "goal", agg: "count" },
    ]);
    client.rows.t2 = [row("x", { goal: 3 }, "t2")];
    await act(async () => client.emitChange());
    await frameOver();
    expect(within(screen.getByRole("article", { name: "Goals" })).getByText("1")).toBeTruthy();
    client.listNoteDbRows.mockImplementation(async (uuid: string) => {
      if (uuid === "t2") throw "offline";
      return client.rows[uuid] ?? [];
    });
    client.rows.t1 = [row("a", { amount: 1 })];
    await act(async () => client.emitChange());
    await frameOver();
    expect(within(screen.getByRole("article", { name: "Total" })).getByText("1")).toBeTruthy();
    expect(within(screen.getByRole("article", { name: "Goals" })).getByText("1")).toBeTruthy();
    expect(spy).toHaveBeenCalledWith("offline", { source: "notes/dashboard" });
    spy.mockRestore();
  });
});
