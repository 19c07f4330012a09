import { act, fireEvent, render, screen } from "@testing-library/react";
import { MemoryRouter } from "react-router";
import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import { stubResizeObserver } from "../../tests/support/resizeObserver";
import { mockBridge } from "../../tests/support/mock";
import { resetClientForTests } from "../client/getClient";
import { MODULES } from "../shell/kit/modules";
import { ShellContext, type ShellContextValue } from "../shell/kit/shellContext";
import { CommandPalette } from "./CommandPalette";
import { GlobalSearch } from "./GlobalSearch";

function shell(overrides: Partial<ShellContextValue> = {}): ShellContextValue {
  return {
    visible: MODULES.filter((m) => m.flag === null),
    openModule: vi.fn(),
    toggleSplit: vi.fn(),
    ...overrides,
  } as unknown as ShellContextValue;
}

function mount(value = shell()) {
  render(
    <MemoryRouter>
      <ShellContext.Provider value={value}>
        <button type="button">Before</button>
        <CommandPalette />
        <GlobalSearch />
      </ShellContext.Provider>
    </MemoryRouter>,
  );
  return value;
}

const ctrlSpace = () => fireEvent.keyDown(window, { key: " ", code: "Space", ctrlKey: true });
const input = () => screen.getByRole("combobox");
async function type(text: string) {
  await act(async () => fireEvent.change(input(), { target: { value: text } }));
}
async function press(key: string) {
  await act(async () => fireEvent.keyDown(input(), { key }));
}

beforeAll(stubResizeObserver);
beforeEach(() => {
  // jsdom lays nothing out: give the rows' scrolling area a size and each row a row's height
  vi.spyOn(HTMLElement.prototype, "clientHeight", "get").mockReturnValue(560);
  vi.spyOn(HTMLElement.prototype, "clientWidth", "get").mockReturnValue(576);
  vi.spyOn(HTMLElement.prototype, "offsetHeight", "get").mockReturnValue(36);
  mockBridge().reset();
  resetClientForTests();
  mockBridge().respond("list_note_tags", []);
});
afterEach(() => resetClientForTests());

describe("CommandPalette", () => {
  it("Ctrl+Space toggles it; a repeated key does nothing", async () => {
    mount();
    await act(async () => ctrlSpace());
    expect(screen.getByRole("dialog", { name: "Command overlay" })).toBeTruthy();
    await act(async () => fireEvent.keyDown(window, { key: " ", code: "Space", ctrlKey: true, repeat: true }));
    expect(screen.queryByRole("dialog", { name: "Command overlay" })).not.toBeNull();
    await act(async () => ctrlSpace());
    expect(screen.queryByRole("dialog", { name: "Command overlay" })).toBeNull();
  });

  it("arrows wrap around; Enter runs the selected row", async () => {
    const value = mount();
    await act(async () => ctrlSpace());
    await type("n");
    const selected = () => screen.getByRole("option", { selected: true }).textContent;
    expect(selected()).toBe("Go to Notesn");
    await press("ArrowUp");
    expect(selected()).toBe("Capture to Inbox noten c");
    await press("ArrowDown");
    await press("ArrowDown");
    expect(selected()).toBe("New noten n");
    await press("Enter");
    expect(value.openModule).toHaveBeenCalledWith("notes", { preferExisting: true, pending: { kind: "notes:new-page" } });
    expect(screen.queryByRole("dialog")).toBeNull();
  });

  it("a capture that fails is shown, not lost silently", async () => {
    mockBridge().respond("list_lists", [{ id: 1, uuid: "l", name: "Tasks", parentId: null, position: 0, kind: "list" }]);
    mockBridge().fail("add_task", "disk full");
    mount();
    await act(async () => ctrlSpace());
    await type("t n");
    await press("Enter");
    expect(screen.getByPlaceholderText("Todo title…")).toBeTruthy();
    await type("Buy milk");
    await press("Enter");
    await act(async () => {});
    expect(mockBridge().callsOf("add_task")).toEqual([expect.objectContaining({ listId: 1, title: "Buy milk" })]);
    expect(mockBridge().callsOf("plugin:dialog|message")).toEqual([expect.objectContaining({ message: "disk full" })]);
  });

  it("“s” closes the palette and opens the search; either key swaps one overlay for the other", async () => {
    mount();
    await act(async () => ctrlSpace());
    await type("s");
    await press("Enter");
    expect(screen.getByRole("dialog", { name: "Search everywhere" })).toBeTruthy();
    expect(screen.queryByRole("dialog", { name: "Command overlay" })).toBeNull();
    await act(async () => ctrlSpace());
    expect(screen.queryByRole("dialog", { name: "Search everywhere" })).toBeNull();
    expect(screen.getByRole("dialog", { name: "Command overlay" })).toBeTruthy();
    await act(async () => fireEvent.keyDown(window, { key: "f", code: "KeyF", metaKey: true }));
    expect(screen.getAllByRole("dialog")).toEqual([screen.getByRole("dialog", { name: "Search everywhere" })]);
  });
});
