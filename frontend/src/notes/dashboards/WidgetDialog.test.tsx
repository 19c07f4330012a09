import { cleanup, fireEvent, render, screen, within } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import type { NoteDbFieldDto, NoteDbTableDto } from "../../client/types";
import type { KnownWidget } from "./config";
import { WidgetDialog } from "./WidgetDialog";

const table = (uuid: string, name: string): NoteDbTableDto => ({ uuid, pageUuid: "p", name, visible: true, position: 0, updatedAt: "" });
const field = (uuid: string, fieldType: string): NoteDbFieldDto => ({ uuid, tableUuid: "t", name: uuid.toUpperCase(), fieldType, config: "{}", position: 0, updatedAt: "" });
const TABLES = [table("t1", "Savings"), table("t2", "")];
const FIELDS = new Map([
  ["t1", [field("d", "date"), field("n", "number"), field("c", "currency"), field("x", "text")]],
  ["t2", [field("m", "number")]],
]);

function open(widget: KnownWidget | null) {
  const onSubmit = vi.fn();
  render(<WidgetDialog widget={widget} tables={TABLES} fieldsByTable={FIELDS} newId={() => "wnew"} onSubmit={onSubmit} onClose={() => {}} />);
  const dialog = screen.getByRole("dialog", { name: widget ? "Edit widget" : "Add widget" });
  const select = (name: string, value: string) => fireEvent.change(within(dialog).getByRole("combobox", { name }), { target: { value } });
  const type = (name: string, value: string) => fireEvent.change(within(dialog).getByRole(name === "Rows to show" ? "spinbutton" : "textbox", { name }), { target: { value } });
  const submit = () => {
    fireEvent.click(within(dialog).getByRole("button", { name: widget ? "Save" : "Add widget" }));
    return onSubmit.mock.calls.at(-1)?.[0];
  };
  return { dialog, select, type, submit };
}

afterEach(cleanup);

describe("WidgetDialog", () => {
  it("starts as a chart on the first table and offers only number fields on the y axis", () => {
    const { dialog, select, submit } = open(null);
    expect(within(dialog).getByRole("combobox", { name: "Kind" })).toHaveProperty("value", "chart");
    const labels = (name: string) => within(within(dialog).getByRole("combobox", { name })).getAllByRole("option").map((o) => o.textContent);
    expect(labels("Table")).toEqual(["Savings", "Untitled table"]);
    expect(labels("X axis…")).toEqual(["X axis…", "D", "N", "C", "X"]);
    expect(labels("Y axis…")).toEqual(["Y axis…", "N", "C"]);
    select("X axis…", "d");
    select("Y axis…", "c");
    expect(submit()).toEqual({ id: "wnew", type: "chart", title: "", tableUuid: "t1", xField: "d", yFields: ["c"] });
    // another table clears the choices
    select("Table", "t2");
    expect(submit()).toEqual({ id: "wnew", type: "chart", title: "", tableUuid: "t2", xField: null, yFields: [] });
  });

  it("shows the parse failure with its offset while typing a formula, and submits anyway", () => {
    const { dialog, select, type, submit } = open(null);
    select("Kind", "formula");
    const input = within(dialog).getByRole("textbox", { name: "Formula" });
    expect(input.getAttribute("placeholder")).toBe("sum(Savings.amount) - sum(Buckets.amount)");
    expect(input.getAttribute("spellcheck")).toBe("false");
    type("Formula", "3 % 2");
    expect(within(dialog).getByText("unexpected character '%' (at 2)")).toBeTruthy();
    type("Formula", "   ");
    expect(within(dialog).queryByRole("status")).toBeNull();
    type("Formula", " sum(Savings.n) ");
    select("Format", "currency");
    type("Currency", " eur ");
    expect(submit()).toEqual({ id: "wnew", type: "formula", title: "", formula: "sum(Savings.n)", format: "currency", currency: "eur" });
    type("Currency", "  ");
    expect(submit().currency).toBeNull();
    type("Currency", "EUR");
    select("Format", "number");
    expect(submit()).toMatchObject({ format: "number", currency: null });
  });

  it.each<[string, number]>([
    ["3.9", 3],
    ["0.5", 5],
    ["-2", 5],
    ["", 5],
    ["lots", 5],
  ])("reads %j rows to show as %d and keeps an edited widget's sort", (typed, limit) => {
    const sort = [{ field: "d", dir: "desc" as const }];
    const { type, submit } = open({ id: "r", type: "rows", title: "Latest", tableUuid: "t1", sort, limit: 8 });
    type("Rows to show", typed);
    expect(submit()).toEqual({ id: "r", type: "rows", title: "Latest", tableUuid: "t1", sort, limit });
  });

  it("keeps only title and level for a heading, and drops extra y fields of an edited chart", () => {
    const heading = open({ id: "h", type: "heading", title: "A", level: 3 });
    expect(heading.submit()).toEqual({ id: "h", type: "heading", title: "A", level: 3 });
    cleanup();
    const chart = open({ id: "c", type: "chart", title: "", tableUuid: "gone", xField: "x", yFields: ["n", "c"] });
    // a table that is gone starts from the page's first
    expect(chart.submit()).toEqual({ id: "c", type: "chart", title: "", tableUuid: "t1", xField: "x", yFields: ["n"] });
  });
});
