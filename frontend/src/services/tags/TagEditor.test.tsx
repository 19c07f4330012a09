import { act, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, beforeAll, beforeEach, describe, expect, it } from "vitest";
import { stubResizeObserver } from "../../../tests/support/resizeObserver";
import { mockBridge } from "../../../tests/support/mock";
import { resetClientForTests } from "../../client/getClient";
import { TagEditor } from "./TagEditor";

beforeAll(stubResizeObserver);
beforeEach(() => {
  mockBridge().reset();
  resetClientForTests();
  mockBridge().respond("list_note_tags", [
    { uuid: "w", name: "Work", color: "#1a73e8", position: 1, updatedAt: "" },
    { uuid: "h", name: "Home", color: null, position: 2, updatedAt: "" },
    { uuid: "x", name: "Extra", color: null, position: 3, updatedAt: "" },
  ]);
  mockBridge().respond("list_entity_tags", [
    { uuid: "l1", entityKind: "task", entityUuid: "t1", tagUuid: "h" },
    { uuid: "l2", entityKind: "task", entityUuid: "t1", tagUuid: "w" },
    { uuid: "l3", entityKind: "list", entityUuid: "t1", tagUuid: "x" },
    { uuid: "l4", entityKind: "task", entityUuid: "t2", tagUuid: "x" },
  ]);
});
afterEach(() => resetClientForTests());

describe("TagEditor", { timeout: 30_000 }, () => {
  it("shows the item's own tags in tag order under its label, each removable", async () => {
    render(<TagEditor entityKind="task" entityUuid="t1" />);
    await act(async () => {});
    expect(screen.getByText("Tags")).toBeTruthy();
    const removers = screen.getAllByRole("button", { name: /^Remove tag / });
    expect(removers.map((b) => b.getAttribute("aria-label"))).toEqual(["Remove tag Work", "Remove tag Home"]);
    await act(async () => fireEvent.click(removers[1]));
    expect(mockBridge().callsOf("remove_entity_tag")).toEqual([{ entityKind: "task", entityUuid: "t1", tagUuid: "h" }]);
  });

  it("“Add tag” opens and closes the tag menu in toggle mode for the item", async () => {
    render(<TagEditor entityKind="task" entityUuid="t1" label="Labels" />);
    await act(async () => {});
    expect(screen.getByText("Labels")).toBeTruthy();
    const add = screen.getByRole("button", { name: "Add tag" });
    await act(async () => fireEvent.click(add));
    expect(screen.getByRole("button", { name: "Work" }).getAttribute("aria-pressed")).toBe("true");
    await act(async () => fireEvent.click(screen.getByRole("button", { name: "Extra" })));
    expect(mockBridge().callsOf("add_entity_tag")).toEqual([{ entityKind: "task", entityUuid: "t1", tagUuid: "x" }]);
    await act(async () => fireEvent.click(add));
    expect(screen.queryByPlaceholderText("Find or create a tag…")).toBeNull();
  });
});
