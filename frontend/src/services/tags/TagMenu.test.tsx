import { act, fireEvent, render, screen } from "@testing-library/react";
import { useState } from "react";
import { beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import { stubResizeObserver } from "../../../tests/support/resizeObserver";
import { TagMenu, type MenuTag } from "./TagMenu";

beforeAll(stubResizeObserver);

const TAGS: MenuTag[] = [
  { uuid: "ws", name: "Workshop", color: "#e8590c" },
  { uuid: "w", name: "Work", color: "#1a73e8" },
  { uuid: "h", name: "Home", color: null },
];

/** A menu over live state: assigning and removing change what is assigned, as the refetch would. */
function Harness({ toggle, initial = [], tags = TAGS }: { toggle: boolean; initial?: string[]; tags?: MenuTag[] }) {
  const [assigned, setAssigned] = useState(new Set(initial));
  const [open, setOpen] = useState(true);
  const [list, setList] = useState(tags);
  const assign = (uuid: string) => {
    calls.push(`assign ${uuid}`);
    setAssigned((s) => new Set(s).add(uuid));
  };
  const remove = (uuid: string) => {
    calls.push(`remove ${uuid}`);
    setAssigned((s) => {
      const next = new Set(s);
      next.delete(uuid);
      return next;
    });
  };
  const create = async (name: string, color: string) => {
    calls.push(`create ${name} ${color}`);
    setList((l) => [...l, { uuid: `new-${name}`, name, color }]);
    return `new-${name}`;
  };
  return (
    <div>
      <p>outside</p>
      <span data-testid="assigned">{[...assigned].sort().join(",")}</span>
      {open ? (
        <TagMenu
          tags={list}
          assigned={assigned}
          anchor={{ x: 10, y: 10 }}
          onAssign={assign}
          onRemove={toggle ? remove : undefined}
          onCreate={create}
          onClose={() => setOpen(false)}
        />
      ) : (
        <span>closed</span>
      )}
    </div>
  );
}
let calls: string[] = [];
beforeEach(() => {
  calls = [];
});

const field = () => screen.getByPlaceholderText("Find or create a tag…") as HTMLInputElement;
const rows = () => screen.getAllByRole("button").map((b) => b.textContent);
const assigned = () => screen.getByTestId("assigned").textContent;
const type = (text: string) => fireEvent.change(field(), { target: { value: text } });
const enter = async () => {
  await act(async () => {
    fireEvent.keyDown(field(), { key: "Enter" });
  });
};

// the first render loads the popover machinery, slow on a busy machine
describe("TagMenu in toggle mode", { timeout: 30_000 }, () => {
  it("focuses the field and shows every tag, checking the assigned ones", () => {
    render(<Harness toggle initial={["w"]} />);
    expect(document.activeElement).toBe(field());
    expect(rows()).toEqual(["Workshop", "Work", "Home"]);
    expect(screen.getByRole("button", { name: "Work" }).getAttribute("aria-pressed")).toBe("true");
    expect(screen.getByRole("button", { name: "Home" }).getAttribute("aria-pressed")).toBe("false");
  });

  it("pressing a tag toggles it and the menu stays open", () => {
    render(<Harness toggle initial={["w"]} />);
    fireEvent.click(screen.getByRole("button", { name: "Work" }));
    fireEvent.click(screen.getByRole("button", { name: "Home" }));
    expect(calls).toEqual(["remove w", "assign h"]);
    expect(assigned()).toBe("h");
    expect(field()).toBeTruthy();
  });

  it("Enter on the exact name takes that tag, not the longer one before it", async () => {
    render(<Harness toggle initial={["ws"]} />);
    type("work");
    await enter();
    expect(assigned()).toBe("w,ws");
    expect(calls).toEqual(["assign w"]);
  });

  it("creating assigns the new tag in the least-used colour, then clears the field", async () => {
    render(<Harness toggle />);
    type("  Garden ");
    expect(screen.getByRole("button", { name: "Create “Garden”" })).toBeTruthy();
    await enter();
    expect(calls).toEqual(["create Garden #40c057", "assign new-Garden"]);
    expect(assigned()).toBe("new-Garden");
    expect(field().value).toBe("");
    expect(screen.getByRole("button", { name: "Garden" }).getAttribute("aria-pressed")).toBe("true");
  });

  it.each([
    ["no tags at all", [], "", "Type to create your first tag."],
    ["no match and a blank query", TAGS, "   ", null],
  ])("with %s the empty text reads right", (_, tags, text, message) => {
    render(<Harness toggle tags={tags} />);
    type(text);
    if (message) expect(screen.getByText(message)).toBeTruthy();
    else expect(rows()).toEqual(["Workshop", "Work", "Home"]);
  });

  it.each([
    ["Escape", () => fireEvent.keyDown(field(), { key: "Escape" })],
    [
      "a press outside",
      () => {
        fireEvent.pointerDown(screen.getByText("outside"));
        fireEvent.click(screen.getByText("outside"));
      },
    ],
  ])("%s closes it", async (_, press) => {
    render(<Harness toggle />);
    // the popover starts watching outside presses a tick after it opens
    await act(() => new Promise((r) => setTimeout(r, 0)));
    await act(async () => press());
    expect(screen.getByText("closed")).toBeTruthy();
  });

  it("Escape is not passed on to the page", () => {
    render(<Harness toggle />);
    const page = vi.fn();
    document.body.addEventListener("keydown", page);
    fireEvent.keyDown(field(), { key: "Escape" });
    document.body.removeEventListener("keydown", page);
    expect(page).not.toHaveBeenCalled();
  });
});

describe("TagMenu in pick mode", { timeout: 30_000 }, () => {
  it("lists only unassigned tags and closes after a choice", () => {
    render(<Harness toggle={false} initial={["w"]} />);
    expect(rows()).toEqual(["Workshop", "Home"]);
    fireEvent.click(screen.getByRole("button", { name: "Home" }));
    expect(assigned()).toBe("h,w");
    expect(screen.getByText("closed")).toBeTruthy();
  });

  it("shows no match when everything that matches is assigned", () => {
    render(<Harness toggle={false} initial={["h"]} />);
    type("home");
    expect(screen.getByText("No matching tags.")).toBeTruthy();
  });

  it("Enter on a name inside a longer one creates it and closes", async () => {
    render(<Harness toggle={false} />);
    type("shop");
    await enter();
    expect(calls).toEqual(["create shop #40c057", "assign new-shop"]);
    expect(assigned()).toBe("new-shop");
    expect(screen.getByText("closed")).toBeTruthy();
  });

  it("Enter on the exact name assigns it and closes", async () => {
    render(<Harness toggle={false} />);
    type("WORK");
    await enter();
    expect(assigned()).toBe("w");
    expect(screen.getByText("closed")).toBeTruthy();
  });
});
