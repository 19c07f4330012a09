import { fireEvent, render, screen } from "@testing-library/react";
import { describe, expect, it, vi } from "vitest";
import { ActionSheet, type SheetItem } from "./ActionSheet";

const item = (key: string, label: string, onSelect = () => {}): SheetItem => ({ key, label, onSelect });
const rows = () => screen.getAllByRole("button").map((b) => b.textContent).filter((t) => t !== "Cancel");

describe("ActionSheet", () => {
  it("keeps one row per item when two share a label and the items change order", () => {
    // two events of one title on one day, or two lists of one name under "Move to"
    const first = vi.fn();
    const second = vi.fn();
    const a = item("event:1", "Standup", first);
    const b = item("event:2", "Standup", second);
    const other = item("event:3", "Lunch");
    const sheet = (items: SheetItem[]) => <ActionSheet open title="Tuesday" items={items} onClose={() => {}} />;
    const { rerender } = render(sheet([a, other, b]));
    expect(rows()).toEqual(["Standup", "Lunch", "Standup"]);

    rerender(sheet([other, a, b]));
    expect(rows()).toEqual(["Lunch", "Standup", "Standup"]);
    fireEvent.click(screen.getAllByRole("button", { name: "Standup" })[1]);
    expect(second).toHaveBeenCalledTimes(1);
    expect(first).not.toHaveBeenCalled();
  });
});
