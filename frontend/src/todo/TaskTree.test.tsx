import { act, render, screen } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { PaneScrollContext, ROW_ESTIMATE, type PaneScroll, type TreePlace } from "./paneScroll";
import { TaskTree, type TreeActions } from "./TaskTree";
import { task } from "./testData";

// The tree's observer, held so a case can hand it what a browser would.
let notify: ((entries: Partial<IntersectionObserverEntry>[]) => void) | null = null;
// The pane's measurement of the tree, likewise.
let place: ((place: TreePlace) => void) | null = null;

class HeldObserver {
  constructor(callback: (entries: Partial<IntersectionObserverEntry>[]) => void) {
    notify = callback;
  }
  observe() {}
  disconnect() {}
}

afterEach(() => {
  vi.unstubAllGlobals();
  notify = null;
  place = null;
});

function renderTree() {
  vi.stubGlobal("IntersectionObserver", HeldObserver);
  const element = document.createElement("div");
  // jsdom lays nothing out: the pane has a window's size
  Object.defineProperties(element, { clientHeight: { value: 800 }, clientWidth: { value: 1280 } });
  const track = (_: HTMLElement, onPlace: (next: TreePlace) => void) => {
    place = onPlace;
    return () => {};
  };
  const scroll: PaneScroll = { element, rowHeight: ROW_ESTIMATE, track, measureRow: () => {} };
  const tasks = [task(1, { title: "First" }), task(2, { title: "Second" })];
  const actions = { current: { allTasks: tasks, handlers: () => ({}), onDropOnTask: () => {} } } as unknown as React.RefObject<TreeActions>;
  render(
    <PaneScrollContext.Provider value={scroll}>
      <TaskTree tasks={tasks} passes={() => true} collapsed={new Set()} selectedId={null} today="2027-03-10" coarse={false} tagColors={() => []} actions={actions} />
    </PaneScrollContext.Provider>,
  );
}

describe("TaskTree", () => {
  it.each([
    ["out of reach, then within it", [false, true], 2],
    ["within reach, then out of it", [true, false], 0],
  ])("goes by the newest of the changes a busy page hands over at once: %s", (_, changes, rows) => {
    renderTree();
    expect(screen.queryAllByRole("listitem")).toHaveLength(0);
    act(() => notify!(changes.map((isIntersecting) => ({ isIntersecting }))));
    expect(screen.queryAllByRole("listitem")).toHaveLength(rows);
  });

  it("is placed by the pane until its observer speaks, and then is near as the observer last said", () => {
    renderTree();
    act(() => place!({ offset: 0, near: true }));
    expect(screen.queryAllByRole("listitem")).toHaveLength(2);
    act(() => notify!([{ isIntersecting: false }]));
    expect(screen.queryAllByRole("listitem")).toHaveLength(0);
    act(() => notify!([{ isIntersecting: true }]));
    // a measurement taken while the tree was briefly out of reach; the observer, having said nothing since, still holds
    act(() => place!({ offset: 40, near: false }));
    expect(screen.queryAllByRole("listitem")).toHaveLength(2);
  });
});
