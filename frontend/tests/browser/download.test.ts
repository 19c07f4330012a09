import type { Page } from "playwright-core";
import { describe, expect, it } from "vitest";
import { ROAD_TIMEOUT, realRoad } from "./support/realRoad";

const FEED = {
  version: "2.3.4",
  notes: "Fixes",
  pub_date: "2026-12-01T10:00:00Z",
  platforms: {
    "windows-x86_64": { url: "https://releases.example/Qiro_2.3.4_x64-setup.exe", signature: "s" },
    "darwin-x86_64": { url: "https://releases.example/Qiro_x64.app.tar.gz", signature: "s" },
  },
};

const cardTitles = (page: Page) => page.locator("main section h2").allTextContents();

describe("the download page", { timeout: ROAD_TIMEOUT }, () => {
  const road = realRoad();

  it("offers the stores where the window serves no feed, and the installers from a feed, a Mac's first", async () => {
    const device = await road.device();
    // no session needed; the window's own origin has no release feed
    const page = await device.open("/#/download");
    await page.getByText("Direct installer downloads are unavailable right now — the store links above still work.").waitFor();
    expect(await cardTitles(page)).toEqual(["Desktop app (Windows)", "Mobile app (iPhone, iPad & Android)", "Chrome extension"]);
    expect(await page.getByRole("link", { name: /^Download for/ }).count()).toBe(0);
    expect(await page.getByRole("link", { name: "Download .zip (unpacked)" }).count()).toBe(0);
    await page.getByRole("link", { name: "Get it from Microsoft" }).click();
    await expect.poll(() => device.opened()).toEqual([expect.stringContaining("https://apps.microsoft.com/")]);

    // a feed, on a Mac: macOS first, the disk image beside the Intel archive
    await page.route("**/releases/latest.json", (route) => route.fulfill({ json: FEED }));
    await page.addInitScript(() => Object.defineProperty(navigator, "platform", { get: () => "MacIntel" }));
    await page.reload();
    const mac = page.getByRole("link", { name: "Download for macOS (v2.3.4)" });
    await mac.waitFor();
    expect(await mac.getAttribute("href")).toBe("https://releases.example/Qiro_x64.dmg");
    expect(await mac.getAttribute("target")).toBeNull();
    expect(await page.getByRole("link", { name: "Download for Windows (.exe) (v2.3.4)" }).getAttribute("href")).toBe(FEED.platforms["windows-x86_64"].url);
    expect(await page.getByRole("link", { name: "Download .zip (unpacked)" }).getAttribute("href")).toBe("/releases/qiro-extension-2.3.4.zip");
    expect(await cardTitles(page)).toEqual([
      "Desktop app (macOS)",
      "Desktop app (Windows)",
      "Mobile app (iPhone, iPad & Android)",
      "Chrome extension",
    ]);
    expect(await page.getByRole("status").count()).toBe(0);

    await page.getByRole("link", { name: "Open the web app" }).click();
    await page.getByPlaceholder("Email").waitFor();
    expect(device.errors, device.errors.join("\n")).toEqual([]);
  });
});
