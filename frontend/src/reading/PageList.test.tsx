import { render, screen } from "@testing-library/react";
import { beforeEach, describe, expect, it, vi } from "vitest";
import type { SavedPageDto } from "../client/types";
import { PageList } from "./PageList";
import { splitSections } from "./sections";

const page = (id: number, over: Partial<SavedPageDto> = {}): SavedPageDto => ({
  id,
  uuid: `p${id}`,
  readingListId: 1,
  url: `https://x.com/${id}`,
  title: `Page ${id}`,
  excerpt: null,
  completed: false,
  completedAt: null,
  archivedAt: null,
  contentStatus: null,
  favicon: null,
  ...over,
});

const actions = { toggleRead: vi.fn(), open: vi.fn(), readOffline: vi.fn(), setArchived: vi.fn(), remove: vi.fn(), openMenu: vi.fn(), openSheet: vi.fn() };

beforeEach(() => {
  // jsdom lays nothing out: give the scrolling area a window's size and each row a row's height
  vi.spyOn(HTMLElement.prototype, "clientHeight", "get").mockReturnValue(800);
  vi.spyOn(HTMLElement.prototype, "clientWidth", "get").mockReturnValue(1280);
  vi.spyOn(HTMLElement.prototype, "offsetHeight", "get").mockReturnValue(45);
});

function draw(pages: SavedPageDto[], recent: number[] = []) {
  return render(
    <PageList listUuid="l1" sections={splitSections(pages, new Set(recent))} hasPages={pages.length > 0} showArchived recent={new Set(recent)} narrow={false} actions={actions} />,
  );
}

describe("PageList", () => {
  it("draws only the rows in view of ten thousand pages, at the full height", () => {
    const pages = Array.from({ length: 10_000 }, (_, i) => page(i + 1));
    draw(pages);
    const rows = screen.getAllByRole("listitem");
    expect(rows.length).toBeGreaterThan(5);
    expect(rows.length).toBeLessThan(60);
    expect(parseInt(screen.getByRole("list", { name: "Saved pages" }).style.height, 10)).toBeGreaterThan(10_000 * 40);
  });

  it("draws a page marked read a moment ago in the unread run, struck, with “Mark unread”", () => {
    draw([page(1, { completed: true }), page(2, { completed: true })], [1]);
    const buttons = screen.getAllByRole("button", { name: "Mark unread" });
    expect(buttons).toHaveLength(2);
    expect(screen.getByRole("button", { name: "Completed (1)" })).toBeTruthy();
    expect(screen.getByRole("button", { name: "Page 1" }).className).toContain("line-through");
  });

  it("says the list is empty", () => {
    draw([]);
    expect(screen.getByText("No saved pages yet — add a URL below.")).toBeTruthy();
  });
});
