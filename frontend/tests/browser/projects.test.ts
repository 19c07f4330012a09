// The projects module on the real road: a project made by commands opens
// with its outline numbers and bars, redraws at each zoom and marks today.
import { randomUUID } from "node:crypto";
import { mkdirSync } from "node:fs";
import { join } from "node:path";
import type { Page } from "playwright-core";
import { describe, expect, it } from "vitest";
import { NARROW, POLL_MS, ROAD_TIMEOUT, realRoad } from "./support/realRoad";

/** Where to keep screenshots of the journey, when asked for them. */
const shotsDir = process.env.QIRO_SHOTS_DIR;

const DAY_WIDTH = { day: 24, week: 8, month: 3 } as const;

/** The local date `offset` days from today, as the page reckons it. */
function localDay(offset: number): string {
  const d = new Date();
  d.setDate(d.getDate() + offset);
  return `${d.getFullYear()}-${String(d.getMonth() + 1).padStart(2, "0")}-${String(d.getDate()).padStart(2, "0")}`;
}

async function drawing(page: Page) {
  return page.getByRole("img", { name: "Gantt timeline" }).evaluate((svg) => {
    const num = (el: Element | null, attr: string) => Number(el?.getAttribute(attr));
    const all = (part: string) => [...svg.querySelectorAll(`[data-part="${part}"]`)];
    return {
      width: num(svg, "width"),
      height: num(svg, "height"),
      summaries: all("summary").length,
      leaves: all("leaf").map((g) => ({ x: num(g.querySelector("rect"), "x"), width: num(g.querySelector("rect"), "width") })),
      progress: all("progress").map((r) => num(r, "width")),
      milestones: all("milestone").length,
      todayX: num(all("today")[0] ?? null, "x1"),
      labels: [...svg.querySelectorAll("text")].map((t) => t.textContent),
    };
  });
}

/** A poll with room for a busy machine: every change also asks for a sync. */
const until = <T,>(fn: () => Promise<T> | T) => expect.poll(fn, { timeout: POLL_MS });

/** "<outline number> <name>" of each shown row. */
async function outlineNames(page: Page): Promise<string[]> {
  return page
    .getByRole("grid", { name: "Project outline" })
    .locator("[data-row-uuid]")
    .evaluateAll((rows) =>
      rows
        .map((r) => ({ top: parseFloat((r as HTMLElement).style.top), text: `${r.querySelector('[role="rowheader"]')?.textContent} ${r.querySelector('[role="gridcell"]')?.textContent}` }))
        .sort((a, b) => a.top - b.top)
        .map((r) => r.text),
    );
}

describe("projects", { timeout: ROAD_TIMEOUT }, () => {
  const road = realRoad();

  it("opens a project made by commands with its numbers, bars, zooms and today line", async () => {
    const device = await road.device();
    await device.signUp();
    const projectId = await device.invoke<number>("add_project", { name: "Website relaunch" });
    const add = async (name: string, fields: { parentUuid?: string; start?: number; end?: number; milestone?: boolean; percent?: number; position: number }) => {
      const uuid = randomUUID();
      await device.invoke("add_project_item", {
        uuid,
        projectId,
        parentUuid: fields.parentUuid ?? null,
        name,
        startDate: fields.start === undefined ? null : localDay(fields.start),
        endDate: fields.end === undefined ? null : localDay(fields.end),
        isMilestone: fields.milestone ?? false,
        percentComplete: fields.percent ?? 0,
        position: fields.position,
      });
      return uuid;
    };
    const design = await add("Design phase", { position: 1000 });
    const research = await add("User research", { parentUuid: design, start: -5, end: -1, percent: 100, position: 1000 });
    const screens = await add("Screen designs", { parentUuid: design, start: 0, end: 6, percent: 40, position: 2000 });
    const launch = await add("Launch", { start: 8, end: 8, milestone: true, position: 2000 });
    await device.invoke("add_project_link", { predUuid: research, succUuid: screens, lagDays: 0 });
    await device.invoke("add_project_link", { predUuid: screens, succUuid: launch, lagDays: 1 });

    const page = await device.open("/#/projects");
    const outline = page.getByRole("grid", { name: "Project outline" });
    await outline.getByText("Launch").waitFor();
    expect(await outlineNames(page)).toEqual(["1 Design phase", "1.1 User research", "1.2 Screen designs", "2 Launch"]);
    await page.getByRole("heading", { name: "Website relaunch" }).waitFor();

    // today − 5 − 3 .. today + 8 + 4: 21 days, today the ninth
    const days = 21;
    const todayIndex = 8;
    for (const zoom of ["week", "day", "month"] as const) {
      await page.getByRole("button", { name: zoom, exact: true }).click();
      await expect.poll(async () => (await page.getByRole("button", { name: zoom, exact: true }).getAttribute("aria-pressed"))).toBe("true");
      const w = DAY_WIDTH[zoom];
      const d = await drawing(page);
      expect(d.width).toBe(days * w);
      expect(d.height).toBe(32 + 32 * 4);
      expect(d.summaries).toBe(1);
      expect(d.milestones).toBe(1);
      expect(d.leaves).toEqual([
        { x: 3 * w, width: 5 * w },
        { x: todayIndex * w, width: 7 * w },
      ]);
      expect(d.progress).toEqual([5 * w, (7 * w * 40) / 100]);
      // the today line runs down the middle of today's column, where "Screen designs" starts
      expect(d.todayX).toBe(d.leaves[1].x + w / 2);
      expect(d.labels.length).toBeGreaterThan(0);
      if (shotsDir) {
        mkdirSync(shotsDir, { recursive: true });
        await page.screenshot({ path: join(shotsDir, `projects-${zoom}.png`) });
      }
    }

    // at 700 pixels the rail becomes a drawer; the outline and the timeline still sit side by side,
    // the timeline reached by scrolling sideways past the outline's columns
    const narrow = await device.open("/#/projects", NARROW);
    const narrowOutline = narrow.getByRole("grid", { name: "Project outline" });
    await narrowOutline.getByText("Launch").waitFor();
    const outlineBox = (await narrowOutline.boundingBox())!;
    const timeline = narrow.getByRole("img", { name: "Gantt timeline" });
    const timelineBox = (await timeline.boundingBox())!;
    expect(timelineBox.x).toBeGreaterThanOrEqual(outlineBox.x + outlineBox.width);
    await timeline.scrollIntoViewIfNeeded();
    const shown = (await timeline.boundingBox())!;
    expect(shown.x + shown.width).toBeLessThanOrEqual(NARROW.width);
    if (shotsDir) await narrow.screenshot({ path: join(shotsDir, "projects-narrow.png") });
    expect(device.errors).toEqual([]);
  });

  type Item = { uuid: string; parentUuid: string | null; name: string; notes: string; position: number; startDate: string | null; endDate: string | null; percentComplete: number; notApplicable: boolean };
  type Detail = { items: Item[]; links: { uuid: string; predUuid: string; succUuid: string; lagDays: number }[] };

  /** A signed-in device with one project; `add` makes its items through the commands. */
  async function withProject(name = "Kitchen") {
    const device = await road.device();
    await device.signUp();
    const projectId = await device.invoke<number>("add_project", { name });
    const detail = () => device.invoke<Detail>("project_detail", { projectId });
    const byName = async (n: string) => (await detail()).items.find((i) => i.name === n);
    const add = async (itemName: string, position: number, fields: { parentUuid?: string; startDate?: string; endDate?: string } = {}) => {
      const uuid = randomUUID();
      await device.invoke("add_project_item", {
        uuid,
        projectId,
        parentUuid: fields.parentUuid ?? null,
        name: itemName,
        startDate: fields.startDate ?? null,
        endDate: fields.endDate ?? null,
        isMilestone: false,
        percentComplete: 0,
        position,
      });
      return uuid;
    };
    return { device, projectId, detail, byName, add };
  }

  const row = (page: Page, name: string) => page.locator("[data-row-uuid]").filter({ has: page.getByText(name, { exact: true }) });
  const cell = (page: Page, name: string, index: number) => row(page, name).locator('[role="gridcell"]').nth(index);

  it("types an outline from the keyboard: Enter adds rows, Tab and Shift+Tab move them, collapse survives a reload", async () => {
    const { device, byName } = await withProject();
    const page = await device.open("/#/projects");
    const grid = page.getByRole("grid", { name: "Project outline" });
    await page.getByText("This project has no items yet.").waitFor();
    await grid.focus();
    await page.keyboard.press("Enter");
    await page.getByRole("textbox", { name: /^Task name/ }).waitFor();
    await page.keyboard.type("Launch");
    await page.keyboard.press("Enter");
    // typed before the new row has arrived: it goes into the new row's name, not into Launch
    await page.keyboard.type("Design");
    await until(async () => (await byName("Launch"))?.name).toBe("Launch");
    await until(() => page.getByRole("textbox", { name: /^Task name/ }).inputValue()).toBe("Design");
    await page.keyboard.press("Tab");
    const launch = (await byName("Launch"))!;
    await until(async () => (await byName("Design"))?.parentUuid).toBe(launch.uuid);
    await until(() => outlineNames(page)).toEqual(["1 Launch", "1.1 Design"]);

    // Design is now Launch's first child: Tab does nothing; Shift+Tab brings it back after Launch
    await page.keyboard.press("Tab");
    await page.waitForTimeout(300);
    expect((await byName("Design"))?.parentUuid).toBe(launch.uuid);
    await page.keyboard.press("Shift+Tab");
    await until(async () => (await byName("Design"))?.parentUuid).toBeNull();
    await until(() => outlineNames(page)).toEqual(["1 Launch", "2 Design"]);
    expect((await byName("Design"))!.position).toBeGreaterThan(launch.position);
    await page.keyboard.press("Tab");
    await until(() => outlineNames(page)).toEqual(["1 Launch", "1.1 Design"]);

    await grid.getByRole("button", { name: "Collapse" }).click();
    await until(() => outlineNames(page)).toEqual(["1 Launch"]);
    await page.reload();
    await grid.getByRole("button", { name: "Expand" }).waitFor();
    expect(await outlineNames(page)).toEqual(["1 Launch"]);
    expect(device.errors).toEqual([]);
  });

  it("rolls dates and duration up into the summary, and takes n/a then 40% in the percent cell", async () => {
    const { device, byName, add } = await withProject();
    const summary = await add("Cabinets", 1000);
    await add("Order", 1000, { parentUuid: summary });
    await add("Fit", 2000, { parentUuid: summary, startDate: localDay(3), endDate: localDay(4) });
    const page = await device.open("/#/projects");
    await page.getByText("Order", { exact: true }).waitFor();

    // Order: start today, 2 days
    await cell(page, "Order", 2).click();
    await page.keyboard.type(localDay(0));
    await page.keyboard.press("Enter");
    await until(async () => (await byName("Order"))?.startDate).toBe(localDay(0));
    await cell(page, "Order", 1).click();
    await page.keyboard.type("2");
    await page.keyboard.press("Enter");
    await until(async () => (await byName("Order"))?.endDate).toBe(localDay(1));
    // the summary spans both children: today .. today + 4, 5 days
    await until(async () => (await row(page, "Cabinets").locator('[role="gridcell"]').allTextContents()).slice(1, 4)).toEqual([
      "5",
      localDay(0),
      localDay(4),
    ]);

    await cell(page, "Fit", 4).click();
    await page.keyboard.type("n/a");
    await page.keyboard.press("Enter");
    await until(async () => (await byName("Fit"))?.notApplicable).toBe(true);
    await until(() => cell(page, "Fit", 4).textContent()).toBe("n/a");
    // with Fit not applicable the summary is Order alone
    await until(() => cell(page, "Cabinets", 3).textContent()).toBe(localDay(1));
    await cell(page, "Fit", 4).click();
    await page.keyboard.type("40%");
    await page.keyboard.press("Enter");
    await until(async () => [(await byName("Fit"))?.notApplicable, (await byName("Fit"))?.percentComplete]).toEqual([false, 40]);
    // Order 0 % over 2 days, Fit 40 % over 2 days: 20 %
    await until(() => cell(page, "Cabinets", 4).textContent()).toBe("20%");
    await until(() => page.locator("header").getByText("20%").count()).toBeGreaterThan(0);
    const d = await drawing(page);
    expect(d.summaries).toBe(1);
    expect(d.leaves.length).toBe(2);
    expect(d.progress).toEqual([(2 * 8 * 40) / 100]);
    expect(device.errors).toEqual([]);
  });

  it("cuts a subtree with notes, a tag and a link and pastes it elsewhere with all of them; Delete of a parent asks first", async () => {
    const { device, detail, byName, add } = await withProject();
    const brief = await add("Brief", 1000);
    const design = await add("Design", 2000);
    const sketch = await add("Sketch", 1000, { parentUuid: design });
    await add("Build", 3000);
    await device.invoke("set_project_item_notes", { uuid: design, notes: "Ask about colours" });
    const tag = await device.invoke<string>("add_note_tag", { name: "Client", color: null });
    await device.invoke("add_entity_tag", { entityKind: "project_item", entityUuid: sketch, tagUuid: tag });
    await device.invoke("add_project_link", { predUuid: brief, succUuid: design, lagDays: 2 });
    const page = await device.open("/#/projects");
    await page.getByText("Sketch", { exact: true }).waitFor();

    await row(page, "Design").click({ button: "right", position: { x: 100, y: 10 } });
    await page.getByRole("menuitem", { name: "Cut" }).click();
    await until(async () => (await detail()).items.map((i) => i.name).sort()).toEqual(["Brief", "Build"]);
    await row(page, "Build").click({ button: "right", position: { x: 100, y: 10 } });
    await page.getByRole("menuitem", { name: "Paste" }).click();
    await until(async () => (await detail()).items.length).toBe(4);
    await until(() => outlineNames(page)).toEqual(["1 Brief", "2 Build", "3 Design", "3.1 Sketch"]);
    // the paste sends the rows, then their notes and tags, then the links: wait for the last step
    await until(async () => (await detail()).links.length).toBe(1);
    const after = await detail();
    const newDesign = after.items.find((i) => i.name === "Design")!;
    const newSketch = after.items.find((i) => i.name === "Sketch")!;
    expect(newDesign.notes).toBe("Ask about colours");
    expect(newSketch.parentUuid).toBe(newDesign.uuid);
    expect(after.links).toEqual([expect.objectContaining({ predUuid: brief, succUuid: newDesign.uuid, lagDays: 2 })]);
    const tags = await device.invoke<{ entityKind: string; entityUuid: string; tagUuid: string }[]>("list_entity_tags", {});
    expect(tags).toContainEqual(expect.objectContaining({ entityKind: "project_item", entityUuid: newSketch.uuid, tagUuid: tag }));
    await until(() => page.getByText("+2d", { exact: false }).count()).toBeGreaterThan(0);

    // Delete on a row with children asks; a "no" keeps it
    await device.queueDialogs({ kind: "message", answer: false });
    await cell(page, "Design", 0).click();
    await page.keyboard.press("Delete");
    await until(async () => (await device.dialogs()).length).toBe(1);
    expect((await device.dialogs())[0]).toMatchObject({ kind: "message", answer: false });
    expect(await byName("Design")).toBeTruthy();
    expect(device.errors).toEqual([]);
  });

  it("nests a row dropped on another's middle third and refuses a drop into its own child", async () => {
    const { device, byName, add } = await withProject();
    await add("Walls", 1000);
    const floor = await add("Floor", 2000);
    await add("Tiles", 1000, { parentUuid: floor });
    await add("Paint", 3000);
    const page = await device.open("/#/projects");
    await page.getByText("Paint", { exact: true }).waitFor();

    const dragOnto = async (from: string, to: string, third: number) => {
      const handle = (await row(page, from).getByRole("rowheader").boundingBox())!;
      const target = (await row(page, to).boundingBox())!;
      await page.mouse.move(handle.x + 20, handle.y + handle.height / 2);
      await page.mouse.down();
      await page.mouse.move(target.x + 200, target.y + target.height * third, { steps: 8 });
      await page.mouse.up();
    };
    const walls = (await byName("Walls"))!;
    await dragOnto("Paint", "Walls", 0.5);
    await until(async () => (await byName("Paint"))?.parentUuid).toBe(walls.uuid);
    await until(() => outlineNames(page)).toEqual(["1 Walls", "1.1 Paint", "2 Floor", "2.1 Tiles"]);

    // Floor into its own child: nothing changes
    await dragOnto("Floor", "Tiles", 0.5);
    await page.waitForTimeout(500);
    expect((await byName("Floor"))?.parentUuid).toBeNull();
    expect((await byName("Tiles"))?.parentUuid).toBe(floor);
    // the lower third puts it after the row
    await dragOnto("Walls", "Floor", 0.9);
    await until(() => outlineNames(page)).toEqual(["1 Floor", "1.1 Tiles", "2 Walls", "2.1 Paint"]);
    expect(device.errors).toEqual([]);
  });

  it("saves task-info notes 400 ms after typing stops; they survive a reload and show as “Has notes”", async () => {
    const { device, byName, add } = await withProject();
    await add("Order handles", 1000);
    const page = await device.open("/#/projects");
    await page.getByText("Order handles", { exact: true }).waitFor();
    await page.getByRole("button", { name: "Task info", exact: true }).click();
    await page.getByText("Select a row to see its details.").waitFor();
    await cell(page, "Order handles", 0).click();
    const notes = page.getByRole("complementary", { name: "Task info" }).getByRole("textbox");
    await notes.click();
    await page.keyboard.type("Waiting on the supplier");
    await until(async () => (await byName("Order handles"))?.notes).toBe("Waiting on the supplier");
    await row(page, "Order handles").getByLabel("Has notes").waitFor();
    if (shotsDir) await page.screenshot({ path: join(shotsDir, "projects-info.png") });
    await page.reload();
    await page.getByText("Order handles", { exact: true }).waitFor();
    await row(page, "Order handles").getByLabel("Has notes").waitFor();
    expect(await page.getByRole("button", { name: "Task info", exact: true }).getAttribute("aria-pressed")).toBe("true");
    expect(device.errors).toEqual([]);
  });
  it("says a vault has no matches when the tag filter hides its projects, and lists them again without the filter", async () => {
    const device = await road.device();
    await device.signUp();
    await device.invoke("add_project", { name: "Garden" });
    await device.invoke("add_project", { name: "Tax return" });
    const projects = await device.invoke<{ uuid: string; name: string }[]>("list_projects");
    const uuidOf = (name: string) => projects.find((p) => p.name === name)!.uuid;
    const { uuid: vaultUuid } = await device.invoke<{ uuid: string }>("create_vault", { name: "Finance", password: "vault-pass-1", apps: ["projects"] });
    await device.invoke("secure_container", { vaultUuid, containerType: "project", containerUuid: uuidOf("Tax return") });
    const home = await device.invoke<string>("add_note_tag", { name: "Home", color: "#16a34a" });
    await device.invoke("add_entity_tag", { entityKind: "project", entityUuid: uuidOf("Garden"), tagUuid: home });

    const page = await device.open("/#/projects");
    const vaults = page.getByRole("region", { name: "Vaults" });
    await vaults.getByText("Tax return").waitFor();
    await page.getByRole("button", { name: "Filter by tag", exact: true }).click();
    await page.getByTitle("Click to cycle: include → exclude → off").filter({ hasText: "Home" }).click();
    await page.keyboard.press("Escape");
    await vaults.getByText("No matches in this vault.").waitFor();
    expect(await vaults.getByText("Tax return").count()).toBe(0);
    expect(await vaults.getByText("Nothing secured yet — add items in Settings → Vaults.").count()).toBe(0);

    await page.getByRole("button", { name: "View filter, 1 active", exact: true }).click();
    await page.getByRole("button", { name: "Clear filter" }).click();
    await page.keyboard.press("Escape");
    await vaults.getByText("Tax return").waitFor();
    expect(device.errors).toEqual([]);
  });
});
