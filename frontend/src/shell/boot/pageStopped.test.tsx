import { fireEvent, render, screen } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { pageStoppedMark } from "../../client/bridge";
import { ErrorScreen } from "../ErrorScreen";
import {
  PAGE_RELOADED_TEXT,
  PAGE_STOPPED_AGAIN_TEXT,
  PageReloadedNotice,
  PageStoppedAgain,
} from "./pageStopped";

type Marked = Window & { __QIRO_PAGE_STOPPED__?: unknown };
const marked = window as Marked;

afterEach(() => {
  delete marked.__QIRO_PAGE_STOPPED__;
  vi.restoreAllMocks();
});

describe("a page the window started again", () => {
  it.each([
    ["no mark", undefined, null],
    ["reloaded", "reloaded", "reloaded"],
    ["again", "again", "again"],
    ["anything else", "crashed", null],
    ["not text", 1, null],
  ])("reads the window's mark: %s", (_name, mark, expected) => {
    if (mark !== undefined) marked.__QIRO_PAGE_STOPPED__ = mark;
    expect(pageStoppedMark()).toBe(expected);
  });

  it("shows the notice on a reloaded page until it is closed", () => {
    marked.__QIRO_PAGE_STOPPED__ = "reloaded";
    render(<PageReloadedNotice />);
    expect(screen.getByRole("status").textContent).toContain(PAGE_RELOADED_TEXT);
    fireEvent.click(screen.getByRole("button", { name: "Close" }));
    expect(screen.queryByRole("status")).toBeNull();
  });

  it("shows no notice on an ordinary page", () => {
    render(<PageReloadedNotice />);
    expect(screen.queryByRole("status")).toBeNull();
  });

  it("puts the error screen up in place of the interface after a second stop", () => {
    vi.spyOn(console, "error").mockImplementation(() => {});
    render(
      <ErrorScreen>
        <PageStoppedAgain />
      </ErrorScreen>,
    );
    const alert = screen.getByRole("alert");
    expect(alert.querySelector("h1")?.textContent).toBe("Something went wrong");
    expect(alert.querySelector("pre")?.textContent).toBe(PAGE_STOPPED_AGAIN_TEXT);
  });
});
