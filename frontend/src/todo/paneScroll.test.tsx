import { act, render } from "@testing-library/react";
import { useLayoutEffect } from "react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { usePaneScrollState, type TreePlace } from "./paneScroll";

// jsdom lays nothing out: the pane spans 0..800 on screen, and the tree's
// box sits `treeTop` px down the content, moved up by the pane's scroll.
const TREE_TOP = 5_000;

function layout() {
  const element = document.createElement("div");
  element.append(document.createElement("div"));
  const box = document.createElement("div");
  const rect = (top: number, height: number) => ({ top, bottom: top + height, height }) as DOMRect;
  element.getBoundingClientRect = () => rect(0, 800);
  box.getBoundingClientRect = () => rect(TREE_TOP - element.scrollTop, 400);
  return { element, box };
}

function Tracked({ element, box, onPlace }: { element: HTMLElement; box: HTMLElement; onPlace(place: TreePlace): void }) {
  const { track } = usePaneScrollState(element);
  useLayoutEffect(() => track(box, onPlace), [track, box, onPlace]);
  return null;
}

afterEach(() => vi.useRealTimers());

describe("usePaneScrollState", () => {
  it("places a tree after a render, and again once a frame while the pane scrolls", () => {
    vi.useFakeTimers({ toFake: ["requestAnimationFrame", "cancelAnimationFrame"] });
    const { element, box } = layout();
    const onPlace = vi.fn();
    const { rerender } = render(<Tracked element={element} box={box} onPlace={onPlace} />);
    rerender(<Tracked element={element} box={box} onPlace={onPlace} />);
    expect(onPlace).toHaveBeenLastCalledWith({ offset: TREE_TOP, near: false });
    onPlace.mockClear();

    // three scroll events in one frame: one measurement, where the view is then
    element.scrollTop = 4_000;
    element.dispatchEvent(new Event("scroll"));
    element.scrollTop = 4_600;
    element.dispatchEvent(new Event("scroll"));
    element.dispatchEvent(new Event("scroll"));
    expect(onPlace).not.toHaveBeenCalled();
    act(() => vi.advanceTimersToNextFrame());
    expect(onPlace.mock.calls).toEqual([[{ offset: TREE_TOP, near: true }]]);

    // and back out of reach
    element.scrollTop = 0;
    element.dispatchEvent(new Event("scroll"));
    act(() => vi.advanceTimersToNextFrame());
    expect(onPlace).toHaveBeenLastCalledWith({ offset: TREE_TOP, near: false });
  });
});
