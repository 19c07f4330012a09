import { act, fireEvent, render, screen } from "@testing-library/react";
import { describe, expect, it, vi } from "vitest";
import { SwipeGroup } from "./SwipeGroup";
import { SwipeRow, type SwipeAction } from "./SwipeRow";

// jsdom has no PointerEvent: a MouseEvent carrying the pointer fields stands in
function pointer(el: Element, type: string, x: number, y = 10, extra: Record<string, unknown> = {}) {
  const { button = 0, ...rest } = extra;
  const event = new MouseEvent(type, { bubbles: true, cancelable: true, clientX: x, clientY: y, button: button as number });
  Object.assign(event, { isPrimary: true, pointerType: "touch", pointerId: 1, ...rest });
  fireEvent(el, event);
}

function swipe(el: Element, dx: number) {
  pointer(el, "pointerdown", 300);
  pointer(el, "pointermove", 300 + dx / 2);
  pointer(el, "pointermove", 300 + dx);
  pointer(el, "pointerup", 300 + dx);
}

function row(name: string, actions: SwipeAction[], onClick = vi.fn()) {
  return (
    <SwipeRow actions={actions}>
      <button type="button" onClick={onClick}>
        {name}
      </button>
    </SwipeRow>
  );
}

const phaseOf = (name: string) => screen.getByText(name).parentElement!.getAttribute("data-swipe-phase");

describe("SwipeRow", () => {
  it("shows the content alone when disabled or without actions", () => {
    render(
      <>
        <SwipeRow actions={[]}>
          <span>bare</span>
        </SwipeRow>
        <SwipeRow actions={[{ key: "a", label: "Archive", run: () => {} }]} disabled>
          <span>off</span>
        </SwipeRow>
      </>,
    );
    expect(screen.getByText("bare").parentElement!.hasAttribute("data-swipe-phase")).toBe(false);
    expect(screen.getByText("off").parentElement!.hasAttribute("data-swipe-phase")).toBe(false);
  });

  it("a swipe opens the row, its buttons run their action and close it, and the click after the drag is swallowed", () => {
    const del = vi.fn();
    const click = vi.fn();
    render(row("Task", [{ key: "delete", label: "Delete", tone: "destructive", run: del }, { key: "archive", label: "Archive", run: () => {} }], click));
    const content = screen.getByText("Task");
    swipe(content, -100);
    fireEvent.click(content);
    expect(click).not.toHaveBeenCalled();
    expect(phaseOf("Task")).toBe("open");
    fireEvent.click(screen.getByRole("button", { name: "Delete" }));
    expect(del).toHaveBeenCalledTimes(1);
    expect(phaseOf("Task")).toBe("idle");
  });

  it("a click while open closes the row instead of reaching the content", () => {
    const click = vi.fn();
    render(row("Task", [{ key: "archive", label: "Archive", run: () => {} }], click));
    const content = screen.getByText("Task");
    swipe(content, -60);
    expect(phaseOf("Task")).toBe("open");
    pointer(content, "pointerdown", 200);
    pointer(content, "pointerup", 200);
    fireEvent.click(content);
    expect(click).not.toHaveBeenCalled();
    expect(phaseOf("Task")).toBe("idle");
    fireEvent.click(content);
    expect(click).toHaveBeenCalledTimes(1);
  });

  it("a full swipe runs the primary action (the last by default) after 200 ms", () => {
    vi.useFakeTimers();
    const archive = vi.fn();
    const del = vi.fn();
    render(row("Task", [{ key: "delete", label: "Delete", run: del }, { key: "archive", label: "Archive", run: archive }]));
    swipe(screen.getByText("Task"), -250);
    expect(phaseOf("Task")).toBe("committing");
    act(() => vi.advanceTimersByTime(199));
    expect(archive).not.toHaveBeenCalled();
    act(() => vi.advanceTimersByTime(1));
    expect(archive).toHaveBeenCalledTimes(1);
    expect(del).not.toHaveBeenCalled();
    expect(phaseOf("Task")).toBe("idle");
  });

  it.each([
    ["a secondary pointer", { isPrimary: false }],
    ["a mouse's other button", { pointerType: "mouse", button: 2 }],
  ])("ignores %s", (_, extra) => {
    render(row("Task", [{ key: "archive", label: "Archive", run: () => {} }]));
    const content = screen.getByText("Task");
    pointer(content, "pointerdown", 300, 10, extra);
    pointer(content, "pointermove", 200, 10, extra);
    expect(phaseOf("Task")).toBe("idle");
  });

  it("in a group, opening one row closes the other", () => {
    const actions = [{ key: "archive", label: "Archive", run: () => {} }];
    render(
      <SwipeGroup>
        {row("One", actions)}
        {row("Two", actions)}
      </SwipeGroup>,
    );
    swipe(screen.getByText("One"), -60);
    expect(phaseOf("One")).toBe("open");
    swipe(screen.getByText("Two"), -60);
    expect(phaseOf("Two")).toBe("open");
    expect(phaseOf("One")).toBe("idle");
  });

  it("lets vertical panning through", () => {
    render(row("Task", [{ key: "archive", label: "Archive", run: () => {} }]));
    expect((screen.getByText("Task").parentElement as HTMLElement).style.touchAction).toBe("pan-y");
  });
});
