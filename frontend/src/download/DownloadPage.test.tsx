import { act, fireEvent, render, screen } from "@testing-library/react";
import { MemoryRouter, Route, Routes } from "react-router";
import { afterEach, describe, expect, it, vi } from "vitest";
import { DownloadPage } from "./DownloadPage";
import { CHECKING, UNAVAILABLE } from "./links";

const promos = vi.hoisted(() => ({ on: true }));
// A link opens through the client wherever an earlier file of this worker
// left a desktop bridge behind (the unit tests share one DOM per worker).
vi.mock("../client/getClient", () => ({
  getClient: () => ({ capabilities: { downloadPromos: promos.on }, openPageUrl: () => Promise.resolve() }),
}));
const track = vi.hoisted(() => vi.fn());
vi.mock("../shell/analytics", () => ({ track }));

function show() {
  return render(
    <MemoryRouter initialEntries={["/download"]}>
      <Routes>
        <Route path="/download" element={<DownloadPage />} />
        <Route path="/" element={<p>the start</p>} />
      </Routes>
    </MemoryRouter>,
  );
}

const answer = (body: string, status = 200) => () => Promise.resolve(new Response(body, { status }));

describe("the download page's feed", () => {
  afterEach(() => {
    vi.unstubAllGlobals();
    promos.on = true;
  });

  it.each([
    ["a refused answer", answer("{}", 404)],
    ["no answer", () => Promise.reject(new TypeError("Failed to fetch"))],
    ["unreadable JSON", answer("<html>")],
  ])("shows the store links alone after %s", async (_, fetcher) => {
    const fetch = vi.fn(fetcher);
    vi.stubGlobal("fetch", fetch);
    show();
    expect(screen.getByRole("status").textContent).toBe(CHECKING);
    await act(async () => {});
    expect(screen.getByRole("status").textContent).toBe(UNAVAILABLE);
    expect(screen.getAllByAltText("Get it on Google Play")).toHaveLength(1);
    expect(screen.queryByRole("link", { name: /^Download for/ })).toBeNull();
    expect(fetch).toHaveBeenCalledTimes(1);
    expect(fetch).toHaveBeenCalledWith("/releases/latest.json", { cache: "no-store" });
  });

  it("offers the installer of a feed, with its version", async () => {
    vi.stubGlobal("fetch", answer(JSON.stringify({ version: "3.0.0", platforms: { "windows-x86_64": { url: "https://h/w.exe" } } })));
    show();
    await act(async () => {});
    expect(screen.getByRole("link", { name: "Download for Windows (.exe) (v3.0.0)" }).getAttribute("href")).toBe("https://h/w.exe");
    expect(screen.queryByRole("status")).toBeNull();
  });

  it("counts every download and store link by its store", async () => {
    const feed = {
      version: "3.0.0",
      platforms: { "windows-x86_64": { url: "https://h/w.exe" }, "darwin-aarch64": { url: "https://h/m.app.tar.gz" } },
    };
    vi.stubGlobal("fetch", answer(JSON.stringify(feed)));
    show();
    await act(async () => {});
    const links: [string, string][] = [
      ["Download for Windows (.exe) (v3.0.0)", "windows_installer"],
      ["Download for macOS (v3.0.0)", "macos_dmg"],
      ["Get it from Microsoft", "ms_store"],
      ["Download on the App Store", "app_store"],
      ["Get it on Google Play", "play"],
      ["Get it from the Chrome Web Store", "chrome_web_store"],
      ["Download .zip (unpacked)", "extension_zip"],
    ];
    for (const [name, store] of links) {
      track.mockClear();
      // jsdom draws both appearances' badges, so a badge link's name has its text twice
      const [link] = screen.getAllByRole("link", { name: (n) => n.startsWith(name) });
      // only the page's own counting matters here, not where the link leads
      link.addEventListener("click", (e) => e.preventDefault());
      fireEvent.click(link);
      expect(track).toHaveBeenCalledWith("download_click", { store });
    }
    expect(screen.getByRole("link", { name: (n) => n.startsWith("Get it from Microsoft") }).getAttribute("target")).toBe("_blank");
    expect(screen.getByRole("link", { name: "Download .zip (unpacked)" }).getAttribute("target")).toBeNull();
  });

  it("leads to the start where the client promotes no downloads", () => {
    promos.on = false;
    vi.stubGlobal("fetch", vi.fn());
    show();
    expect(screen.getByText("the start")).toBeTruthy();
    expect(fetch).not.toHaveBeenCalled();
  });
});
