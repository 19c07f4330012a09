import { act, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, beforeAll, beforeEach, describe, expect, it } from "vitest";
import { stubResizeObserver } from "../../../tests/support/resizeObserver";
import { mockBridge } from "../../../tests/support/mock";
import { getClient, resetClientForTests } from "../../client/getClient";
import { FilterButton } from "./FilterButton";
import { VIEW_FILTER_KEY, VIEW_FILTER_RECENTS_KEY } from "./texts";
import { ViewFilterProvider, useViewFilter } from "./ViewFilterContext";
import { frameOver } from "../../../tests/support/frame";

beforeAll(stubResizeObserver);

type Tag = { uuid: string; name: string; color: string | null };
let tags: Tag[] | null;
beforeEach(() => {
  mockBridge().reset();
  resetClientForTests();
  tags = [
    { uuid: "a", name: "Alpha", color: "#e8590c" },
    { uuid: "w", name: "Work", color: "#1a73e8" },
  ];
  mockBridge().handle("list_note_tags", () => {
    if (tags === null) throw "not yet";
    return tags;
  });
  mockBridge().handle("list_entity_tags", () => []);
});
afterEach(() => resetClientForTests());

function Current() {
  const { filter } = useViewFilter();
  return <output data-testid="filter">{JSON.stringify(filter)}</output>;
}

async function show() {
  render(
    <ViewFilterProvider>
      <FilterButton />
      <Current />
      <Capture />
    </ViewFilterProvider>,
  );
  await act(async () => {});
}

const current = () => JSON.parse(screen.getByTestId("filter").textContent!);
const field = () => screen.getByPlaceholderText("Filter by tag… (! excludes)");
const open = async () => {
  await act(async () => fireEvent.click(screen.getByRole("button", { name: /filter/i })));
};

// the first render loads the popover machinery, slow on a busy machine
describe("the filter button", { timeout: 30_000 }, () => {
  it("is hidden with no tags and no filter", async () => {
    tags = [];
    await show();
    expect(screen.queryByRole("button", { name: "Filter by tag" })).toBeNull();
  });

  it("reads “Filter by tag” while the filter is empty, and counts the active tags otherwise", async () => {
    await show();
    expect(screen.getByRole("button", { name: "Filter by tag" })).toBeTruthy();
    await open();
    expect(document.activeElement).toBe(field());
    fireEvent.click(screen.getByRole("button", { name: "Alpha" }));
    fireEvent.click(screen.getByRole("button", { name: "Work" }));
    fireEvent.click(screen.getByRole("button", { name: "Work, included" }));
    expect(screen.getByRole("button", { name: "Alpha, included" })).toBeTruthy();
    expect(screen.getByRole("button", { name: "Work, excluded" })).toBeTruthy();
    expect(current()).toEqual({ include: ["a"], exclude: ["w"] });
    expect(screen.getByRole("button", { name: "View filter, 2 active" }).textContent).toBe("2");
  });

  it("a tag's row cycles include → exclude → off", async () => {
    await show();
    await open();
    const row = () => screen.getAllByTitle("Click to cycle: include → exclude → off")[0];
    expect(row().getAttribute("title")).toBe("Click to cycle: include → exclude → off");
    const states = [];
    for (let i = 0; i < 3; i++) {
      fireEvent.click(row());
      states.push(row().getAttribute("data-state"));
    }
    expect(states).toEqual(["include", "exclude", "off"]);
  });

  it.each([
    ["work", { include: ["w"], exclude: [] }],
    ["  !wo", { include: [], exclude: ["w"] }],
    ["!", { include: [], exclude: ["a"] }],
  ])("Enter on %j sets the first shown tag and clears the field", async (text, filter) => {
    await show();
    await open();
    fireEvent.change(field(), { target: { value: text } });
    fireEvent.keyDown(field(), { key: "Enter" });
    expect(current()).toEqual(filter);
    expect((field() as HTMLInputElement).value).toBe("");
  });

  it("shows the recents that differ from the filter while the field is empty, and “Clear filter” clears and closes", async () => {
    await show();
    const { setFilter } = captured;
    await act(async () => setFilter({ include: ["a"], exclude: [] }));
    await act(async () => setFilter({ include: [], exclude: ["gone"] }));
    await open();
    expect(screen.getByText("Recent")).toBeTruthy();
    // the recent "Alpha" chip above the field, the current "!?" (a deleted tag) not among them
    const recent = screen.getByText("Recent").parentElement!;
    expect([...recent.querySelectorAll("button")].map((b) => b.textContent)).toEqual(["Alpha"]);
    fireEvent.change(field(), { target: { value: "w" } });
    expect(screen.queryByText("Recent")).toBeNull();
    fireEvent.change(field(), { target: { value: "zzz" } });
    expect(screen.getByText("No matching tags.")).toBeTruthy();
    await act(async () => fireEvent.click(screen.getByRole("button", { name: "Clear filter" })));
    expect(current()).toEqual({ include: [], exclude: [] });
    expect(screen.queryByPlaceholderText("Filter by tag… (! excludes)")).toBeNull();
  });
});

const captured: { setFilter: (f: { include: string[]; exclude: string[] }) => void } = { setFilter: () => {} };
function Capture() {
  captured.setFilter = useViewFilter().setFilter;
  return null;
}

describe("pruning", () => {
  async function withStored(filter: object) {
    localStorage.setItem(VIEW_FILTER_KEY, JSON.stringify(filter));
    localStorage.setItem(VIEW_FILTER_RECENTS_KEY, JSON.stringify([{ include: ["gone"], exclude: [] }, { include: ["a"], exclude: [] }]));
    render(
      <ViewFilterProvider>
        <Current />
        <Capture />
      </ViewFilterProvider>,
    );
    await act(async () => {});
  }

  it("keeps the stored filter until the tag list first answers", async () => {
    tags = null;
    await withStored({ include: ["gone"], exclude: [] });
    expect(current()).toEqual({ include: ["gone"], exclude: [] });
  });

  it("an empty first answer drops every tag from the filter", async () => {
    tags = [];
    await withStored({ include: ["gone"], exclude: ["a"] });
    expect(current()).toEqual({ include: [], exclude: [] });
    expect(JSON.parse(localStorage.getItem(VIEW_FILTER_RECENTS_KEY)!)).toEqual([]);
  });

  it("a tag deleted later leaves the filter on the next tag list", async () => {
    await withStored({ include: ["a", "w"], exclude: [] });
    expect(current()).toEqual({ include: ["a", "w"], exclude: [] });
    tags = tags!.filter((t) => t.uuid !== "a");
    await act(async () => getClient().emitChange());
    await frameOver();
    expect(current()).toEqual({ include: ["w"], exclude: [] });
    expect(JSON.parse(localStorage.getItem(VIEW_FILTER_RECENTS_KEY)!)).toEqual([]);
  });
});
