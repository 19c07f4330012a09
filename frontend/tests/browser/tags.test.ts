import type { Page } from "playwright-core";
import { describe, expect, it } from "vitest";
import { NARROW, ROAD_TIMEOUT, realRoad, WIDE, type Device } from "./support/realRoad";

const SHOTS = process.env.QIRO_SHOTS_DIR;

async function withTags(device: Device) {
  await device.signUp();
  const alpha = await device.invoke<string>("add_note_tag", { name: "Alpha", color: "#e8590c" });
  const work = await device.invoke<string>("add_note_tag", { name: "Work", color: "#1a73e8" });
  return { alpha, work };
}

const button = (page: Page, name: string) => page.getByRole("button", { name, exact: true });
const row = (page: Page, name: string) => page.getByTitle("Click to cycle: include → exclude → off").filter({ hasText: name });
const stored = (page: Page) => page.evaluate(() => JSON.parse(localStorage.getItem("ui:view_filter") ?? "null"));

async function openPopover(page: Page, label = "Filter by tag") {
  await button(page, label).click();
  await page.getByPlaceholder("Filter by tag… (! excludes)").waitFor();
}

describe("tags and the view filter on the real road", { timeout: ROAD_TIMEOUT }, () => {
  const road = realRoad();

  it("cycles a tag through include, exclude and off, and a reload keeps the filter", async () => {
    const device = await road.device();
    const { alpha } = await withTags(device);
    const page = await device.open("/#/agenda");
    await openPopover(page);
    expect(await page.evaluate(() => document.activeElement?.getAttribute("placeholder"))).toBe("Filter by tag… (! excludes)");

    await row(page, "Alpha").click();
    await button(page, "View filter, 1 active").waitFor();
    expect(await row(page, "Alpha").getAttribute("data-state")).toBe("include");
    await row(page, "Alpha").click();
    expect(await row(page, "Alpha").getAttribute("data-state")).toBe("exclude");
    expect(await stored(page)).toEqual({ include: [], exclude: [alpha] });

    await page.reload();
    await openPopover(page, "View filter, 1 active");
    expect(await row(page, "Alpha").getAttribute("data-state")).toBe("exclude");
    await row(page, "Alpha").click();
    expect(await row(page, "Alpha").getAttribute("data-state")).toBe("off");
    await page.keyboard.press("Escape");
    await button(page, "Filter by tag").waitFor();
    expect(await page.getByPlaceholder("Filter by tag… (! excludes)").count()).toBe(0);
    expect(device.errors, device.errors.join("\n")).toEqual([]);
  });

  it("five filters in a row leave the fourth, third and second under “Recent”", async () => {
    const device = await road.device();
    await withTags(device);
    for (const viewport of [WIDE, NARROW]) {
      const page = await device.open("/#/agenda", viewport);
      await page.evaluate(() => {
        localStorage.removeItem("ui:view_filter");
        localStorage.removeItem("ui:view_filter_recents");
      });
      await page.reload();
      await openPopover(page);
      // each press is one filter: +Alpha; +Alpha +Work; +Work !Alpha; +Work; !Work
      for (const name of ["Alpha", "Work", "Alpha", "Alpha", "Work"]) await row(page, name).click();
      await button(page, "View filter, 1 active").waitFor();
      const recent = page.getByText("Recent", { exact: true }).locator("..");
      expect(await recent.getByRole("button").allTextContents()).toEqual(["Work", "Work!Alpha", "AlphaWork"]);
      if (SHOTS) await page.screenshot({ path: `${SHOTS}/tags-popover-${viewport.width}.png` });

      // a recent filter becomes the current one
      await recent.getByRole("button").first().click();
      await button(page, "View filter, 1 active").waitFor();
      expect(await row(page, "Work").getAttribute("data-state")).toBe("include");
      await page.getByRole("button", { name: "Clear filter" }).click();
      await button(page, "Filter by tag").waitFor();
    }
    expect(device.errors, device.errors.join("\n")).toEqual([]);
  });

  it("deleting the only tag of the filter empties the filter", async () => {
    const device = await road.device();
    const { alpha } = await withTags(device);
    const page = await device.open("/#/agenda");
    await openPopover(page);
    await row(page, "Alpha").click();
    await page.keyboard.press("Escape");
    await button(page, "View filter, 1 active").waitFor();

    await device.invoke("delete_note_tag", { uuid: alpha });
    await page.reload();
    await button(page, "Filter by tag").waitFor();
    expect(await stored(page)).toEqual({ include: [], exclude: [] });
    // the emptied filter left no trace among the recents either
    await openPopover(page);
    expect(await page.getByText("Recent", { exact: true }).count()).toBe(0);
    expect(await row(page, "Alpha").count()).toBe(0);
    expect(device.errors, device.errors.join("\n")).toEqual([]);
  });
});
