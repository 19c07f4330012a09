import { act, fireEvent, render, screen, within } from "@testing-library/react";
import { beforeEach, describe, expect, it, vi } from "vitest";
import { mockBridge } from "../../tests/support/mock";
import { resetClientForTests } from "../client/getClient";
import type { ProjectDetailDto, ProjectDto, ProjectItemDto } from "../client/types";
import { PaneContext, type PaneContextValue } from "../shell/kit/paneContext";
import { clearIntentsForTests, postIntent } from "../shell/kit/intents";
import { ShellContext, type ShellContextValue } from "../shell/kit/shellContext";
import { ProjectsModule } from "./ProjectsModule";
import { testItem } from "./testItems";
import { STORAGE_KEYS } from "./texts";

const project = (id: number, name: string): ProjectDto => ({ id, uuid: `p${id}`, name, description: "", status: "active", position: id });

const item = (uuid: string, name: string, fields: Partial<ProjectItemDto> = {}) =>
  testItem(uuid, { name, startDate: "2024-05-01", endDate: "2024-05-05", ...fields });

const details: Record<number, ProjectDetailDto> = {
  1: {
    items: [
      item("s", "Summary"),
      item("l2", "Second leaf", { parentUuid: "s", position: 2000 }),
      item("l1", "First leaf", { parentUuid: "s", position: 1000 }),
      item("m", "Go live", { isMilestone: true, position: 2000 }),
    ],
    links: [],
  },
  2: { items: [item("k", "Cabinets")], links: [] },
};

function renderModule(paneIndex = 0) {
  const slot = document.createElement("div");
  document.body.append(slot);
  const shell = { sidebarSlot: slot, narrow: false, closeDrawer() {} } as unknown as ShellContextValue;
  const pane: PaneContextValue = { id: "a", index: paneIndex, moduleId: "projects", isActive: true };
  render(
    <ShellContext.Provider value={shell}>
      <PaneContext.Provider value={pane}>
        <ProjectsModule pane={pane} />
      </PaneContext.Provider>
    </ShellContext.Provider>,
  );
  return { sidebar: within(slot) };
}

// the outline number and the name of each row
const rowTexts = () =>
  screen
    .getAllByRole("row")
    .slice(1)
    .map((r) => [...r.querySelectorAll('[role="rowheader"], [role="gridcell"]')].slice(0, 2).map((c) => c.textContent).join(""));

beforeEach(() => {
  // jsdom lays nothing out: give the scrolling area a window's height, so the rows in view are drawn.
  vi.spyOn(HTMLElement.prototype, "clientHeight", "get").mockReturnValue(800);
  vi.spyOn(HTMLElement.prototype, "clientWidth", "get").mockReturnValue(1280);
  const mock = mockBridge();
  mock.reset();
  resetClientForTests();
  mock.respond("list_projects", [project(1, "Website relaunch"), project(2, "Kitchen")]);
  mock.handle("project_detail", ({ projectId }: { projectId: number }) => details[projectId]);
});

describe("ProjectsModule", () => {
  it("opens the first project when the stored one is gone, with its rows in outline order", async () => {
    localStorage.setItem(STORAGE_KEYS.activeProject, "deleted");
    renderModule();
    expect(await screen.findByRole("heading", { name: "Website relaunch" })).toBeTruthy();
    await screen.findByText("First leaf");
    expect(rowTexts()).toEqual(["1Summary", "1.1First leaf", "1.2Second leaf", "2Go live"]);
    expect(screen.getByLabelText("Milestone")).toBeTruthy();
    expect(mockBridge().callsOf("project_detail")).toEqual([{ projectId: 1 }]);
  });

  it("selects another project from the sidebar and remembers it per pane", async () => {
    const { sidebar } = renderModule(1);
    fireEvent.click(await sidebar.findByRole("button", { name: "Kitchen" }));
    await screen.findByText("Cabinets");
    expect(screen.queryByText("First leaf")).toBeNull();
    expect(localStorage.getItem(`${STORAGE_KEYS.activeProject}~2`)).toBe("p2");
    expect(sidebar.getByRole("button", { name: "Kitchen" }).getAttribute("aria-current")).toBe("true");
  });

  it("shows none of the previous project's rows while the next one's are on their way", async () => {
    const { sidebar } = renderModule();
    await screen.findByText("First leaf");
    let arrive: (detail: ProjectDetailDto) => void = () => {};
    mockBridge().handle("project_detail", () => new Promise((resolve) => (arrive = resolve)));
    fireEvent.click(sidebar.getByRole("button", { name: "Kitchen" }));
    await screen.findByRole("heading", { name: "Kitchen" });
    expect(screen.queryByText("First leaf")).toBeNull();
    await act(async () => arrive(details[2]));
    expect(await screen.findByText("Cabinets")).toBeTruthy();
  });

  it("redraws the timeline at each zoom, week first", async () => {
    renderModule();
    await screen.findByText("First leaf");
    const svg = () => screen.getByRole("img", { name: "Gantt timeline" });
    const pressed = () => within(screen.getByRole("group", { name: "Timeline zoom" })).getAllByRole("button", { pressed: true }).map((b) => b.textContent);
    // 2024-04-28 .. the later of 2024-05-09 and today + 4
    const days = Number(svg().getAttribute("width")) / 8;
    expect(pressed()).toEqual(["week"]);
    fireEvent.click(screen.getByRole("button", { name: "day" }));
    expect(pressed()).toEqual(["day"]);
    expect(Number(svg().getAttribute("width"))).toBe(days * 24);
    fireEvent.click(screen.getByRole("button", { name: "month" }));
    expect(Number(svg().getAttribute("width"))).toBe(days * 3);
  });

  it("shows the rows anew after a change elsewhere", async () => {
    renderModule();
    await screen.findByText("First leaf");
    details[1] = { items: [...details[1].items, item("n", "Added on another device", { position: 3000 })], links: [] };
    await act(async () => mockBridge().emit("changed"));
    expect(await screen.findByText("Added on another device")).toBeTruthy();
    expect(rowTexts().at(-1)).toBe("3Added on another device");
  });

  it("draws only the rows in view of a ten-thousand-row project, at the full height", async () => {
    details[2] = { items: Array.from({ length: 10_000 }, (_, i) => item(`i${i}`, `Item ${i + 1}`, { position: i })), links: [] };
    localStorage.setItem(STORAGE_KEYS.activeProject, "p2");
    renderModule();
    await screen.findByText("Item 1");
    const svg = screen.getByRole("img", { name: "Gantt timeline" });
    expect(svg.getAttribute("height")).toBe(String(32 + 32 * 10_000));
    expect(screen.getAllByRole("row").length).toBeLessThan(60);
    expect(svg.querySelectorAll('[data-part="leaf"]').length).toBeLessThan(60);
  });

  it("asks for a project when there is none", async () => {
    mockBridge().respond("list_projects", []);
    const { sidebar } = renderModule();
    expect(await sidebar.findByText("No projects yet.")).toBeTruthy();
    expect(screen.getByText("Create a project to get started.")).toBeTruthy();
  });

  it("opens the project and row asked for by a navigation intent", async () => {
    clearIntentsForTests();
    localStorage.setItem(STORAGE_KEYS.activeProject, "p2");
    postIntent({ kind: "projects:open-item", projectId: 1, itemUuid: "l2" });
    const { sidebar } = renderModule();
    await screen.findByText("Second leaf");
    expect(sidebar.getByRole("button", { name: "Website relaunch" }).getAttribute("aria-current")).toBe("true");
    await vi.waitFor(() => expect(screen.getByRole("grid").getAttribute("aria-activedescendant")).toBe("outline-cell-l2-name"));
  });

  it("adds the first row of an empty project on Enter and opens its name", async () => {
    details[2] = { items: [], links: [] };
    localStorage.setItem(STORAGE_KEYS.activeProject, "p2");
    mockBridge().respond("add_project_item", null);
    renderModule();
    await screen.findByText("This project has no items yet.");
    fireEvent.keyDown(screen.getByRole("grid"), { key: "Enter" });
    await vi.waitFor(() => expect(mockBridge().callsOf("add_project_item")).toHaveLength(1));
    expect(mockBridge().callsOf("add_project_item")[0]).toMatchObject({ projectId: 2, parentUuid: null, name: "", position: 1000 });
  });

  it("keeps every key typed into a cell right after pressing it, however late the press's own focus change runs", async () => {
    mockBridge().respond("set_project_item_percent", null);
    renderModule();
    const cell = (await screen.findByText("Go live")).closest('[role="row"]')!.querySelectorAll('[role="gridcell"]')[4];
    vi.useFakeTimers();
    try {
      fireEvent.mouseDown(cell);
      // the first key opens the cell before the press's deferred focus runs
      fireEvent.keyDown(screen.getByRole("grid"), { key: "4" });
      const input = within(cell as HTMLElement).getByRole("textbox");
      expect(document.activeElement).toBe(input);
      act(() => vi.runOnlyPendingTimers());
      expect(document.activeElement).toBe(input);
      fireEvent.change(input, { target: { value: "40%" } });
      fireEvent.keyDown(input, { key: "Enter" });
    } finally {
      vi.useRealTimers();
    }
    await vi.waitFor(() => expect(mockBridge().callsOf("set_project_item_percent")).toEqual([{ uuid: "m", percent: 40 }]));
  });

  it("saves task-info notes 400 ms after the last keystroke, at once on leaving the area", async () => {
    localStorage.setItem(STORAGE_KEYS.infoPanel, "1");
    mockBridge().respond("set_project_item_notes", null);
    renderModule();
    fireEvent.mouseDown((await screen.findByText("Go live")).closest('[role="gridcell"]')!);
    const area = await screen.findByPlaceholderText("What's left, what you're waiting on…");
    vi.useFakeTimers();
    try {
      fireEvent.focus(area);
      fireEvent.change(area, { target: { value: "Wait" } });
      act(() => vi.advanceTimersByTime(300));
      fireEvent.change(area, { target: { value: "Waiting" } });
      act(() => vi.advanceTimersByTime(300));
      expect(mockBridge().callsOf("set_project_item_notes")).toEqual([]);
      act(() => vi.advanceTimersByTime(100));
      expect(mockBridge().callsOf("set_project_item_notes")).toEqual([{ uuid: "m", notes: "Waiting" }]);
      fireEvent.change(area, { target: { value: "Waiting on IT" } });
      fireEvent.blur(area);
      expect(mockBridge().callsOf("set_project_item_notes")).toHaveLength(2);
      expect(mockBridge().callsOf("set_project_item_notes")[1]).toEqual({ uuid: "m", notes: "Waiting on IT" });
    } finally {
      vi.useRealTimers();
    }
  });
});
