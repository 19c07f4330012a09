import { fireEvent, render, screen } from "@testing-library/react";
import { describe, expect, it, vi } from "vitest";
import type { NotePageDto } from "../client/types";
import { PageTree, type TreeControls } from "./PageTree";
import { buildTree } from "./tree";

const page = (uuid: string, parentUuid: string | null, title = uuid, kind: NotePageDto["kind"] = "page"): NotePageDto => ({
  uuid,
  parentUuid,
  title,
  icon: null,
  favorite: false,
  position: 0,
  kind,
  updatedAt: "",
});

function setup(expanded: string[] = []) {
  const controls: TreeControls = {
    activeUuid: "b",
    expanded: new Set(expanded),
    toggle: vi.fn(),
    open: vi.fn(),
    filtered: false,
    drag: { start: vi.fn(), end: vi.fn(), accepts: () => true, drop: vi.fn() },
  };
  const { roots } = buildTree([page("a", null, "Work", "folder"), page("b", "a", ""), page("c", null, "Loose")]);
  render(<PageTree nodes={roots} controls={controls} label="Pages" />);
  return controls;
}

describe("PageTree", () => {
  it("indents each level and names an untitled page “Untitled”", () => {
    setup(["a"]);
    expect(screen.getByRole("treeitem", { name: "Work" }).style.paddingLeft).toBe("0.25rem");
    expect(screen.getByRole("treeitem", { name: "Untitled" }).style.paddingLeft).toBe("1.125rem");
    expect(screen.getByRole("treeitem", { name: "Untitled" }).getAttribute("aria-selected")).toBe("true");
  });

  it("hides the children of a collapsed node and the chevron of a node without children", () => {
    setup();
    expect(screen.queryByRole("treeitem", { name: "Untitled" })).toBeNull();
    expect(screen.getByRole("treeitem", { name: "Work" }).querySelector("button")!.getAttribute("aria-label")).toBe("Expand");
    expect(screen.getByRole("treeitem", { name: "Loose" }).querySelector("button")!.className).toContain("invisible");
  });

  it.each([
    ["Enter opens", "Enter", "open"],
    ["Space opens", " ", "open"],
    ["ArrowRight expands", "ArrowRight", "toggle"],
  ])("%s", (_name, key, action) => {
    const controls = setup();
    fireEvent.keyDown(screen.getByRole("treeitem", { name: "Work" }), { key });
    expect(action === "open" ? controls.open : controls.toggle).toHaveBeenCalledTimes(1);
    expect(action === "open" ? controls.toggle : controls.open).not.toHaveBeenCalled();
  });

  it("the chevron toggles without opening the page", () => {
    const controls = setup(["a"]);
    fireEvent.click(screen.getByRole("button", { name: "Collapse" }));
    expect(controls.toggle).toHaveBeenCalledWith("a");
    expect(controls.open).not.toHaveBeenCalled();
  });
});
