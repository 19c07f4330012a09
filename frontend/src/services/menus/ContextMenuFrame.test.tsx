import { fireEvent, render, screen } from "@testing-library/react";
import { describe, expect, it, vi } from "vitest";
import { ContextMenuFrame, MenuItem } from "./ContextMenuFrame";

function show() {
  const onClose = vi.fn();
  const onRename = vi.fn();
  render(
    <div>
      <p>outside</p>
      <ContextMenuFrame x={40} y={30} label="List actions" onClose={onClose}>
        <MenuItem onSelect={onRename}>Rename</MenuItem>
        <MenuItem onSelect={() => {}} disabled>
          Indent
        </MenuItem>
        <MenuItem onSelect={() => {}}>Delete list</MenuItem>
      </ContextMenuFrame>
    </div>,
  );
  return { onClose, onRename };
}

describe("ContextMenuFrame", () => {
  it("opens at the pointer with its first item focused", () => {
    show();
    const menu = screen.getByRole("menu", { name: "List actions" });
    expect(menu.style.left).toBe("40px");
    expect(menu.style.top).toBe("30px");
    expect(document.activeElement).toBe(screen.getByRole("menuitem", { name: "Rename" }));
  });

  it.each([
    ["Escape", (outside: Element) => fireEvent.keyDown(outside, { key: "Escape" })],
    ["a press outside", (outside: Element) => fireEvent.mouseDown(outside)],
    ["a right-click outside", (outside: Element) => fireEvent.contextMenu(outside)],
    ["a scroll outside", (outside: Element) => fireEvent.scroll(outside)],
  ])("closes on %s", (_, act) => {
    const { onClose } = show();
    act(screen.getByText("outside"));
    expect(onClose).toHaveBeenCalledTimes(1);
  });

  it.each([
    ["a press", (inside: Element) => fireEvent.mouseDown(inside)],
    ["a scroll", (inside: Element) => fireEvent.scroll(inside)],
  ])("stays open on %s inside", (_, act) => {
    const { onClose } = show();
    act(screen.getByRole("menu"));
    expect(onClose).not.toHaveBeenCalled();
  });

  it("Escape goes no further than the menu", () => {
    show();
    const later = vi.fn();
    document.body.addEventListener("keydown", later);
    fireEvent.keyDown(screen.getByText("outside"), { key: "Escape" });
    document.body.removeEventListener("keydown", later);
    expect(later).not.toHaveBeenCalled();
  });

  it("arrow keys skip disabled items and wrap", () => {
    show();
    const menu = screen.getByRole("menu");
    fireEvent.keyDown(menu, { key: "ArrowDown" });
    expect(document.activeElement).toBe(screen.getByRole("menuitem", { name: "Delete list" }));
    fireEvent.keyDown(menu, { key: "ArrowDown" });
    expect(document.activeElement).toBe(screen.getByRole("menuitem", { name: "Rename" }));
    fireEvent.keyDown(menu, { key: "ArrowUp" });
    expect(document.activeElement).toBe(screen.getByRole("menuitem", { name: "Delete list" }));
  });
});
