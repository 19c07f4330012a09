import { act, fireEvent, render, screen } from "@testing-library/react";
import { useState } from "react";
import { beforeAll, describe, expect, it } from "vitest";
import { stubResizeObserver } from "../../../tests/support/resizeObserver";
import { ContextMenuFrame, MenuItem } from "../menus/ContextMenuFrame";
import { TagMenu } from "./TagMenu";

beforeAll(stubResizeObserver);

/** A row whose menu at the pointer offers "Tags…", which opens the tag menu at the same place. */
function Row() {
  const [menu, setMenu] = useState<{ x: number; y: number } | null>(null);
  const [tagsAt, setTagsAt] = useState<{ x: number; y: number } | null>(null);
  return (
    <div>
      <button type="button" onContextMenu={(e) => (e.preventDefault(), setMenu({ x: e.clientX, y: e.clientY }))}>
        Groceries
      </button>
      {menu && (
        <ContextMenuFrame x={menu.x} y={menu.y} label="List actions" onClose={() => setMenu(null)}>
          <MenuItem
            onSelect={() => {
              setMenu(null);
              setTagsAt(menu);
            }}
          >
            Tags…
          </MenuItem>
        </ContextMenuFrame>
      )}
      {tagsAt && (
        <TagMenu
          tags={[{ uuid: "w", name: "Work", color: null }]}
          assigned={new Set()}
          anchor={tagsAt}
          onAssign={() => {}}
          onRemove={() => {}}
          onCreate={async () => "n"}
          onClose={() => setTagsAt(null)}
        />
      )}
    </div>
  );
}

describe("from a menu at the pointer to the tag menu", { timeout: 30_000 }, () => {
  it("the tag menu opens in its place, keeps the focus and stays open", async () => {
    render(<Row />);
    fireEvent.contextMenu(screen.getByRole("button", { name: "Groceries" }), { clientX: 50, clientY: 60 });
    await act(async () => fireEvent.click(screen.getByRole("menuitem", { name: "Tags…" })));
    await act(() => new Promise((r) => setTimeout(r, 10)));
    expect(screen.queryByRole("menu")).toBeNull();
    const field = screen.getByPlaceholderText("Find or create a tag…");
    expect(document.activeElement).toBe(field);
  });
});
