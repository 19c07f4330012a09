import { fireEvent, render, screen } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { mockBridge } from "../../tests/support/mock";
import { DOCS_ROOT } from "./config";
import { localDayRangeUtc, todayLocal } from "./dates";
import { downloadBlob } from "./download";
import { errorText } from "./errorText";
import { resetClientForTests } from "./getClient";
import { DocsLink, ExternalLink, docsUrl } from "./links";

const originalTz = process.env.TZ;
afterEach(() => {
  process.env.TZ = originalTz;
  resetClientForTests();
});

describe("dates", () => {
  it.each([
    ["Europe/Berlin", "2025-03-30", "2025-03-29 23:00:00", "2025-03-30 22:00:00"],
    ["Europe/Berlin", "2025-10-26", "2025-10-25 22:00:00", "2025-10-26 23:00:00"],
    ["Europe/Berlin", "2025-06-14", "2025-06-13 22:00:00", "2025-06-14 22:00:00"],
    ["America/New_York", "2025-12-31", "2025-12-31 05:00:00", "2026-01-01 05:00:00"],
    ["UTC", "2024-02-28", "2024-02-28 00:00:00", "2024-02-29 00:00:00"],
  ])("in %s the day %s runs from %s to %s", (tz, date, from, to) => {
    process.env.TZ = tz;
    expect(localDayRangeUtc(date)).toEqual({ from, to });
  });

  it("writes today with two-digit month and day", () => {
    vi.useFakeTimers({ toFake: ["Date"] });
    vi.setSystemTime(new Date(2025, 0, 5, 23, 59));
    expect(todayLocal()).toBe("2025-01-05");
  });
});

describe("errorText", () => {
  it.each([
    [new Error("sqlite: disk full"), "sqlite: disk full"],
    ["no database open", "no database open"],
    [42, "42"],
    [null, "null"],
  ])("%o → %s", (error, text) => {
    expect(errorText(error)).toBe(text);
  });
});

describe("links", () => {
  it.each([
    ["", DOCS_ROOT],
    ["/", DOCS_ROOT],
    ["vaults", `${DOCS_ROOT}vaults/`],
    ["/notes/databases/", `${DOCS_ROOT}notes/databases/`],
  ])("docsUrl(%j) → %s", (slug, url) => {
    expect(docsUrl(slug)).toBe(url);
  });

  it("opens an external link in the system browser inside the shell, after the caller's own click", async () => {
    const bridge = mockBridge();
    bridge.reset();
    const order: string[] = [];
    bridge.handle("open_external_url", () => order.push("open"));
    render(
      <ExternalLink href="https://x.example/terms/" onClick={() => order.push("own")}>
        Terms
      </ExternalLink>,
    );
    const link = screen.getByText("Terms");
    expect(link.getAttribute("target")).toBe("_blank");
    expect(link.getAttribute("rel")).toBe("noopener");
    const event = new MouseEvent("click", { bubbles: true, cancelable: true });
    fireEvent(link, event);
    await vi.waitFor(() => expect(order).toEqual(["own", "open"]));
    expect(event.defaultPrevented).toBe(true);
    expect(bridge.callsOf("open_external_url")).toEqual([{ url: "https://x.example/terms/" }]);
  });

  it("labels a docs link with an arrow", () => {
    render(<DocsLink slug="tags" />);
    const link = screen.getByText("Learn how →");
    expect(link.getAttribute("href")).toBe(`${DOCS_ROOT}tags/`);
  });
});

describe("downloadBlob", () => {
  it("clicks a hidden link named for the file and releases the address 10 s later", () => {
    vi.useFakeTimers();
    const created = vi.fn(() => "blob:qiro/1");
    const revoked = vi.fn();
    vi.stubGlobal("URL", Object.assign(URL, { createObjectURL: created, revokeObjectURL: revoked }));
    const clicks: HTMLAnchorElement[] = [];
    vi.spyOn(HTMLAnchorElement.prototype, "click").mockImplementation(function (this: HTMLAnchorElement) {
      clicks.push(this);
    });
    downloadBlob("notes.md", "# hi", "text/markdown");
    expect(clicks.map((a) => [a.download, a.href])).toEqual([["notes.md", "blob:qiro/1"]]);
    expect(document.querySelector("a[download]")).toBeNull();
    vi.advanceTimersByTime(9_999);
    expect(revoked).not.toHaveBeenCalled();
    vi.advanceTimersByTime(1);
    expect(revoked).toHaveBeenCalledWith("blob:qiro/1");
  });
});
