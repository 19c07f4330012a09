import { act, fireEvent, render, screen } from "@testing-library/react";
import { describe, expect, it, vi } from "vitest";
import type { CalyraClient } from "../../client/client";
import type { NoteBlockDto, NotePageDto } from "../../client/types";
import { WidgetHostContext } from "../editor/WidgetHostContext";
import { NotePagesContext } from "../notePagesContext";
import type { PageMode } from "../texts";
import { WidgetView } from "./WidgetView";

const page = (uuid: string, title: string): NotePageDto => ({ uuid, parentUuid: null, title, icon: null, favorite: false, position: 0, kind: "page", updatedAt: "" });
const pages = [page("home", "Home"), page("budget", "Budget")];
const row = (pageUuid: string, block: object): NoteBlockDto => ({ uuid: crypto.randomUUID(), pageUuid, blockType: "widget", content: JSON.stringify(block), plainText: "", position: 1, updatedAt: "" });
const rows: Record<string, NoteBlockDto[]> = {
  home: [
    row("home", { type: "checkListItem", props: { checked: true } }),
    row("home", { type: "checkListItem", props: { checked: false } }),
    row("home", { type: "widget", props: { source: "p = todo_done / todo_total", bindings: "{}" } }),
  ],
  budget: [row("budget", { type: "widget", props: { source: "total = 7", bindings: "{}" } })],
};
const client = { subscribe: () => () => {}, listNoteBlocks: async (uuid: string) => rows[uuid] ?? [] } as unknown as CalyraClient;

function show(source: string, mode: PageMode, onChange = vi.fn(), outerKey = vi.fn()) {
  render(
    <NotePagesContext.Provider value={{ pages, openPage: () => {} }}>
      <WidgetHostContext.Provider value={{ client, pageUuid: "home", mode }}>
        <div onKeyDown={outerKey}>
          <WidgetView blockId="w1" source={source} bindings="{}" onChange={onChange} />
          <button type="button">elsewhere</button>
        </div>
      </WidgetHostContext.Provider>
    </NotePagesContext.Provider>,
  );
  return { onChange, outerKey };
}

describe("WidgetView", () => {
  it("renders the calls against the stored definitions of the cached rows, with an edit button only in edit mode", async () => {
    show("p = todo_done / todo_total\nprogress_bar(p)\necho(Budget/total)", "edit");
    expect(await screen.findByText("50%")).toBeTruthy();
    expect(await screen.findByText("Budget/total = 7")).toBeTruthy();
    expect(screen.getByRole("button", { name: "Edit widget source" })).toBeTruthy();
  });

  it("offers no editing in view mode and says when a program is empty", async () => {
    show("# nothing yet", "view");
    expect(await screen.findByText("empty widget")).toBeTruthy();
    expect(screen.queryByRole("button", { name: "Edit widget source" })).toBeNull();
  });

  it("keeps keys inside the source editor and stores nothing when the text did not change", async () => {
    const { onChange, outerKey } = show("x = 1", "code");
    const area = screen.getByRole("textbox", { name: "Widget source" });
    expect(await screen.findByText("x = 1", { selector: ".notes-widget-chip" })).toBeTruthy();
    area.focus();
    fireEvent.keyDown(area, { key: "a" });
    fireEvent.keyDown(area, { key: "Enter" });
    expect(outerKey).not.toHaveBeenCalled();
    act(() => screen.getByRole("button", { name: "elsewhere" }).focus());
    expect(onChange).not.toHaveBeenCalled();
  });

  it("commits a changed source with the bindings of the pages it references", async () => {
    const { onChange } = show("x = 1", "code");
    const area = screen.getByRole("textbox", { name: "Widget source" });
    area.focus();
    fireEvent.change(area, { target: { value: "x = Budget/total + Nowhere/y" } });
    fireEvent.keyDown(area, { key: "Enter", ctrlKey: true });
    expect(onChange.mock.calls).toEqual([[{ source: "x = Budget/total + Nowhere/y", bindings: '{"Budget":"budget"}' }]]);
  });

  it("starts an empty widget in editing and cancels on Escape", () => {
    const { onChange } = show("", "edit");
    const area = screen.getByRole("textbox", { name: "Widget source" });
    expect(area.getAttribute("placeholder")).toBe("material_percent = todo_done / todo_total\nprogress_bar(material_percent)");
    expect(area.getAttribute("rows")).toBe("2");
    fireEvent.change(area, { target: { value: "y = 2" } });
    fireEvent.keyDown(area, { key: "Escape" });
    expect(screen.queryByRole("textbox", { name: "Widget source" })).toBeNull();
    expect(onChange).not.toHaveBeenCalled();
  });
});
