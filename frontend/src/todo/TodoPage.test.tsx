import { act, fireEvent, render, screen, within } from "@testing-library/react";
import { MemoryRouter } from "react-router";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { mockBridge } from "../../tests/support/mock";
import { resetClientForTests } from "../client/getClient";
import { resetFlagsForTests } from "../client/useFeatureFlags";
import type { SectionDto, TaskDto } from "../client/types";
import { AppRoutes } from "../shell/AppRoutes";
import { clearIntentsForTests, postIntent } from "../shell/kit/intents";
import { AuthContext } from "../shell/auth/useAuth";
import { list, section, task } from "./testData";
import { frameOver } from "../../tests/support/frame";

const lists = [list(1, null, "group"), list(2, 1), list(3)];
let sections: SectionDto[];
let tasks: TaskDto[];

function serve() {
  const mock = mockBridge();
  mock.handle("list_lists", () => lists);
  mock.handle("open_task_counts", () => ({}));
  mock.handle("task_counts", () => ({}));
  mock.handle("due_task_counts", () => ({}));
  mock.handle("list_sections", (p) => sections.filter((s) => s.listId === p.listId));
  mock.handle("list_tasks_with_archived", (p) => tasks.filter((t) => t.listId === p.listId));
}

async function showTodo() {
  render(
    <MemoryRouter initialEntries={["/todo"]}>
      <AuthContext.Provider value={{ email: "a@b.c", signOut: async () => {} }}>
        <AppRoutes />
      </AuthContext.Provider>
    </MemoryRouter>,
  );
  await act(async () => {});
  await act(async () => {});
}

const changed = async () => {
  await act(async () => mockBridge().emit("changed"));
  await frameOver();
};

beforeEach(() => {
  // the task pane has a height, as in a window: its rows are virtualized against it
  vi.spyOn(HTMLElement.prototype, "clientHeight", "get").mockReturnValue(800);
  mockBridge().reset();
  resetClientForTests();
  resetFlagsForTests();
  sections = [section(10, 2), section(11, 2)];
  sections[0].name = "Renovation";
  tasks = [task(1, { listId: 2, sectionId: 10 }), task(2, { listId: 2 })];
  serve();
});
afterEach(() => resetClientForTests());

// rendering the whole shell takes a while on a busy machine
describe("Todo page", { timeout: 60_000 }, () => {
  it("selects the first list, not the group, and keeps a clicked one under the pane's key", async () => {
    await showTodo();
    expect(screen.getByRole("heading", { level: 2, name: "List 2" })).toBeTruthy();
    fireEvent.click(screen.getByRole("button", { name: "List 3" }));
    await act(async () => {});
    expect(localStorage.getItem("qiro_todo_active_list")).toBe("l3");
    expect(screen.getByRole("heading", { level: 2, name: "List 3" })).toBeTruthy();
  });

  it.each<[string, (field: HTMLElement) => void, unknown[]]>([
    [
      "Enter and the blur that follows send one rename",
      (f) => {
        fireEvent.change(f, { target: { value: " Home " } });
        fireEvent.keyDown(f, { key: "Enter" });
        fireEvent.blur(f);
      },
      [{ listId: 3, name: "Home" }],
    ],
    [
      "leaving the field commits",
      (f) => {
        fireEvent.change(f, { target: { value: "Home" } });
        fireEvent.blur(f);
      },
      [{ listId: 3, name: "Home" }],
    ],
    [
      "Escape sends nothing",
      (f) => {
        fireEvent.change(f, { target: { value: "Home" } });
        fireEvent.keyDown(f, { key: "Escape" });
      },
      [],
    ],
    ["an unchanged name sends nothing", (f) => fireEvent.keyDown(f, { key: "Enter" }), []],
    [
      "a blank name sends nothing",
      (f) => {
        fireEvent.change(f, { target: { value: "   " } });
        fireEvent.keyDown(f, { key: "Enter" });
      },
      [],
    ],
  ])("renaming a list inline: %s", async (_name, act_, expected) => {
    await showTodo();
    fireEvent.doubleClick(screen.getByRole("button", { name: "List 3" }));
    act_(screen.getByRole("textbox", { name: "Rename" }));
    await act(async () => {});
    expect(mockBridge().callsOf("rename_task_list")).toEqual(expected);
    expect(screen.queryByRole("textbox", { name: "Rename" })).toBeNull();
  });

  it("asks before deleting a list, with its name in the question", async () => {
    await showTodo();
    fireEvent.contextMenu(screen.getByRole("button", { name: "List 3" }));
    fireEvent.click(screen.getByRole("menuitem", { name: "Delete list" }));
    const dialog = screen.getByRole("alertdialog", { name: "Delete list" });
    expect(
      within(dialog).getByText(`Delete "List 3" and everything in it? Its sub-lists and tasks will be removed too. This can't be undone.`),
    ).toBeTruthy();
    fireEvent.click(within(dialog).getByRole("button", { name: "Delete" }));
    await act(async () => {});
    expect(mockBridge().callsOf("delete_task_list")).toEqual([{ listId: 3 }]);
  });

  it("adds to the selected section, and without one once that section is archived", async () => {
    await showTodo();
    fireEvent.click(screen.getByRole("heading", { level: 3, name: "Renovation" }));
    expect(screen.getByText("Adding to Renovation")).toBeTruthy();
    const field = screen.getByPlaceholderText("Add a task and press Enter…");
    fireEvent.change(field, { target: { value: "  Paint  " } });
    fireEvent.keyDown(field, { key: "Enter" });
    await act(async () => {});
    expect(mockBridge().callsOf("add_task")).toEqual([{ listId: 2, title: "Paint", sectionId: 10, dueDate: null }]);

    sections = [{ ...sections[0], archivedAt: "2026-01-01 00:00:00" }, sections[1]];
    await changed();
    expect(screen.queryByText("Adding to Renovation")).toBeNull();
    fireEvent.change(field, { target: { value: "Sand" } });
    fireEvent.keyDown(field, { key: "Enter" });
    await act(async () => {});
    expect(mockBridge().callsOf("add_task")[1]).toEqual({ listId: 2, title: "Sand", sectionId: null, dueDate: null });
  });

  it("takes the selected task's section as the target, and a background click clears it", async () => {
    await showTodo();
    fireEvent.click(screen.getByText("Task 1"));
    expect(screen.getByText("Adding to Renovation")).toBeTruthy();
    fireEvent.click(screen.getByTestId("task-pane"));
    expect(screen.queryByText("Adding to Renovation")).toBeNull();
  });

  it("asks before deleting a section, in its own words", async () => {
    await showTodo();
    fireEvent.click(screen.getAllByRole("button", { name: "Delete section" })[0]);
    const dialog = screen.getByRole("alertdialog", { name: "Delete section" });
    expect(within(dialog).getByText(`Delete the section "Renovation"? Its tasks won't be deleted — they'll move out of the section.`)).toBeTruthy();
    fireEvent.click(within(dialog).getByRole("button", { name: "Cancel" }));
    await act(async () => {});
    expect(mockBridge().callsOf("delete_section")).toEqual([]);
  });

  it("fetches the due counts again when the local date changes", async () => {
    vi.useFakeTimers({ toFake: ["setInterval", "clearInterval", "Date"] });
    vi.setSystemTime(new Date(2026, 2, 4, 23, 59, 30));
    await showTodo();
    expect(mockBridge().callsOf("due_task_counts")).toEqual([{ today: "2026-03-04" }]);
    await act(async () => vi.advanceTimersByTime(60_000));
    expect(mockBridge().callsOf("due_task_counts").at(-1)).toEqual({ today: "2026-03-05" });
  });

  it.each<[string, Record<string, unknown>, string, string | null]>([
    ["todo:open-list selects the list", { kind: "todo:open-list", uuid: "l3" }, "List 3", null],
    ["todo:open-list of a group selects nothing new", { kind: "todo:open-list", uuid: "l1" }, "List 2", null],
    ["todo:open-task without a task opens only the list", { kind: "todo:open-task", listId: 3, taskId: null }, "List 3", null],
    ["todo:open-task opens the list and the task's details", { kind: "todo:open-task", listId: 3, taskId: 7 }, "List 3", "Call the bank"],
  ])("%s", async (_name, intent, listTitle, details) => {
    tasks.push(task(7, { listId: 3, title: "Call the bank" }));
    clearIntentsForTests();
    await showTodo();
    await act(async () => postIntent(intent as { kind: string }));
    await act(async () => {});
    await act(async () => {});
    expect(screen.getByRole("heading", { level: 2, name: listTitle })).toBeTruthy();
    const panel = screen.queryByRole("complementary");
    if (panel) expect(within(panel).getByRole("heading", { level: 2 }).textContent).toBe("Details");
    expect(panel ? (within(panel).getByLabelText("Title") as HTMLInputElement).value : null).toBe(details);
  });

  it("shows the empty texts only once the answers are in", async () => {
    tasks = [];
    sections = [];
    let answer: (lists: unknown) => void = () => {};
    mockBridge().handle("list_lists", () => new Promise((resolve) => (answer = resolve)));
    await showTodo();
    expect(screen.queryByText(/No lists yet/)).toBeNull();
    expect(screen.queryByText(/No list selected/)).toBeNull();
    await act(async () => answer(lists));
    await act(async () => {});
    expect(screen.getByText("No tasks yet — add one below.")).toBeTruthy();
  });

  it("says so when there is no list at all", async () => {
    mockBridge().handle("list_lists", () => []);
    await showTodo();
    expect(screen.getByText(/No lists yet/)).toBeTruthy();
    expect(screen.getByText("No list selected — open the menu and create one to add tasks.")).toBeTruthy();
    expect(screen.getByText("Create or select a list to add tasks.")).toBeTruthy();
  });
});
