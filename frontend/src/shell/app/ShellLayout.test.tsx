import { act, fireEvent, render, screen } from "@testing-library/react";
import { MemoryRouter, useLocation } from "react-router";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { mockBridge } from "../../../tests/support/mock";
import { resetClientForTests } from "../../client/getClient";
import { FLAG_POLL_MS, resetFlagsForTests } from "../../client/useFeatureFlags";
import { AppRoutes } from "../AppRoutes";
import { AuthContext } from "../auth/useAuth";
import { NARROW_QUERY } from "../kit/useNarrow";

function narrowScreen() {
  vi.stubGlobal("matchMedia", (query: string) => ({
    matches: query === NARROW_QUERY,
    media: query,
    addEventListener() {},
    removeEventListener() {},
  }));
}

function Location() {
  return <output data-testid="location">{useLocation().pathname}</output>;
}

function signedInShell(path: string) {
  return render(
    <MemoryRouter initialEntries={[path]}>
      <AuthContext.Provider value={{ email: "a@b.c", signOut: async () => {} }}>
        <AppRoutes />
        <Location />
      </AuthContext.Provider>
    </MemoryRouter>,
  );
}

beforeEach(() => {
  mockBridge().reset();
  resetClientForTests();
  resetFlagsForTests();
  vi.useFakeTimers();
  narrowScreen();
});
afterEach(() => resetClientForTests());

describe("shell drawer", () => {
  it("stays open while the feature flags are polled again", async () => {
    // each answer of the channel is a fresh array, as a parsed reply is
    mockBridge().handle("feature_flags", () => ["email"]);
    signedInShell("/todo");
    await act(async () => {});
    fireEvent.click(screen.getByRole("button", { name: "Open menu" }));
    expect(screen.getByTestId("drawer-backdrop")).toBeTruthy();

    await act(async () => vi.advanceTimersByTime(FLAG_POLL_MS));

    expect(mockBridge().callsOf("feature_flags").length).toBeGreaterThan(1);
    expect(screen.queryByTestId("drawer-backdrop")).not.toBeNull();
  });
});

describe("shell drawer, its module list", () => {
  const drawer = () => screen.getByRole("navigation", { name: "Navigation" });
  const drawerLinks = () =>
    Array.from(drawer().querySelectorAll("a")).map((a) => a.textContent);

  it("lists the visible modules and closes on the choice of one", async () => {
    mockBridge().handle("feature_flags", () => ["email"]);
    signedInShell("/todo");
    await act(async () => {});
    expect(drawer().hasAttribute("inert")).toBe(true);
    fireEvent.click(screen.getByRole("button", { name: "Open menu" }));
    expect(drawer().hasAttribute("inert")).toBe(false);
    expect(drawerLinks()).toEqual(["Agenda", "Todo", "Reading", "Calendar", "Projects", "Notes", "Email", "History"]);
    expect(drawer().querySelector('[aria-current="page"]')?.textContent).toBe("Todo");
    expect(document.activeElement?.textContent).toBe("Todo");

    await act(async () => fireEvent.click(screen.getByRole("link", { name: "Notes" })));

    expect(screen.getByTestId("location").textContent).toBe("/notes");
    expect(screen.queryByTestId("drawer-backdrop")).toBeNull();
    expect(drawer().hasAttribute("inert")).toBe(true);
  });

  it.each([
    ["Escape", true],
    ["Enter", false],
  ])("after the key %s is closed: %s", async (key, closed) => {
    signedInShell("/todo");
    await act(async () => {});
    fireEvent.click(screen.getByRole("button", { name: "Open menu" }));
    fireEvent.keyDown(document, { key });
    expect(screen.queryByTestId("drawer-backdrop") === null).toBe(closed);
  });

  it("leaves out the flagged module while the flags do not name it", async () => {
    mockBridge().handle("feature_flags", () => []);
    signedInShell("/todo");
    await act(async () => {});
    fireEvent.click(screen.getByRole("button", { name: "Open menu" }));
    expect(drawerLinks()).not.toContain("Email");
    expect(drawerLinks()).toHaveLength(7);
  });
});

describe("shell routes", () => {
  it("send a path that names no module, even one differing only in case, to todo", async () => {
    localStorage.setItem("qiro_workspace", JSON.stringify({ panes: [{ id: "a", moduleId: "notes" }], activeId: "a", ratio: 0.5 }));
    signedInShell("/Notes");
    await act(async () => {});

    expect(screen.getByTestId("location").textContent).toBe("/todo");
    expect(screen.getByRole("region", { name: "Todo pane (active)" })).toBeTruthy();
  });
});
