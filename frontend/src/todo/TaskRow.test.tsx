import { fireEvent, render, screen } from "@testing-library/react";
import { describe, expect, it, vi } from "vitest";
import type { TaskDto } from "../client/types";
import { task } from "./testData";
import { TaskRow } from "./TaskRow";

function renderRow(over: Partial<TaskDto> = {}, mainTree = true) {
  const handlers = {
    onSelect: vi.fn(),
    onOpen: vi.fn(),
    onToggleComplete: vi.fn(),
    onRename: vi.fn(),
    onArchive: vi.fn(),
    onDelete: vi.fn(),
    onIndent: vi.fn(),
    onOutdent: vi.fn(),
  };
  render(
    <TaskRow
      task={task(1, over)}
      selected={false}
      mainTree={mainTree}
      depth={1}
      hasChildren
      open={1}
      total={2}
      tagColors={["#16a34a"]}
      today="2027-03-10"
      coarse={false}
      {...handlers}
    />,
  );
  return handlers;
}

describe("TaskRow", () => {
  it.each([
    ["Tab", {}, "onIndent"],
    ["Tab", { shiftKey: true }, "onOutdent"],
    ["]", { ctrlKey: true }, "onIndent"],
    ["[", { metaKey: true }, "onOutdent"],
  ] as const)("%s %o on the focused row runs %s", (key, mods, handler) => {
    const h = renderRow();
    const row = screen.getByRole("listitem");
    const event = fireEvent.keyDown(row, { key, ...mods });
    expect(h[handler]).toHaveBeenCalledTimes(1);
    expect(event).toBe(false); // the default (moving the focus) is suppressed
  });

  it("does not nest from keys while renaming", () => {
    const h = renderRow();
    fireEvent.click(screen.getByRole("button", { name: "Rename task" }));
    fireEvent.keyDown(screen.getByRole("listitem"), { key: "Tab" });
    expect(h.onIndent).not.toHaveBeenCalled();
    expect(screen.queryByRole("img", { name: "Tags" })).toBeNull();
  });

  it("shows its markers with their labels", () => {
    renderRow({ notes: "\nFirst line\nsecond", recurrence: "not json", dueDate: "2027-03-10" });
    expect(screen.getByRole("button", { name: "Collapse subtasks" })).toBeTruthy();
    expect(screen.getByRole("img", { name: "Tags" })).toBeTruthy();
    expect(screen.getByRole("img", { name: "Has notes" }).getAttribute("title")).toBe("First line");
    expect(screen.getByRole("img", { name: "Repeats" })).toBeTruthy();
    expect(screen.getByText("Today")).toBeTruthy();
  });

  it("an archived row is flat and offers to unarchive", () => {
    const h = renderRow({ archivedAt: "2027-01-01" }, false);
    expect(screen.queryByRole("button", { name: /subtasks/ })).toBeNull();
    expect(screen.queryByRole("img", { name: "Tags" })).toBeNull();
    fireEvent.keyDown(screen.getByRole("listitem"), { key: "Tab" });
    expect(h.onIndent).not.toHaveBeenCalled();
    fireEvent.click(screen.getByRole("button", { name: "Unarchive task" }));
    expect(h.onArchive).toHaveBeenCalledTimes(1);
  });
});
