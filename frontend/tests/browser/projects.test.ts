// The projects module on the real road: a project made by commands opens
// with its outline numbers and bars, redraws at each zoom and marks today.
import { randomUUID } from "node:crypto";
import { mkdirSync } from "node:fs";
import { join } from "node:path";
import type { Page } from "playwright-core";
import { describe, expect, it } from "vitest";
import { NARROW, ROAD_TIMEOUT, realRoad } from "./support/realRoad";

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
    const outline = page.getByRole("table", { name: "Project outline" });
    await outline.getByText("Launch").waitFor();
    const rows = await outline.getByRole("row").allTextContents();
    expect(rows).toEqual(["WBSTask name", "1Design phase", "1.1User research", "1.2Screen designs", "2Launch"]);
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

    // at 700 pixels the rail becomes a drawer; the outline and the timeline still sit side by side
    const narrow = await device.open("/#/projects", NARROW);
    const narrowOutline = narrow.getByRole("table", { name: "Project outline" });
    await narrowOutline.getByText("Launch").waitFor();
    const outlineBox = (await narrowOutline.boundingBox())!;
    const timelineBox = (await narrow.getByRole("img", { name: "Gantt timeline" }).boundingBox())!;
    expect(timelineBox.x).toBeGreaterThanOrEqual(outlineBox.x + outlineBox.width);
    expect(timelineBox.x + timelineBox.width).toBeLessThanOrEqual(NARROW.width);
    if (shotsDir) await narrow.screenshot({ path: join(shotsDir, "projects-narrow.png") });
    expect(device.errors).toEqual([]);
  });
});
