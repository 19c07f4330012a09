import { act, fireEvent, render, screen } from "@testing-library/react";
import { MemoryRouter, useLocation } from "react-router";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { mockBridge } from "../../../tests/support/mock";
import { resetClientForTests } from "../../client/getClient";
import { FLAG_POLL_MS, resetFlagsForTests } from "../../client/useFeatureFlags";
import { AppRoutes } from "../AppRoutes";
import { AuthContext } from "../auth/useAuth";
import { NARROW_QUERY } from "./useNarrow";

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

describe("shell routes", () => {
  it("send a path that names no module, even one differing only in case, to todo", async () => {
    localStorage.setItem("qiro_workspace", JSON.stringify({ panes: [{ id: "a", moduleId: "notes" }], activeId: "a", ratio: 0.5 }));
    signedInShell("/Notes");
    await act(async () => {});

    expect(screen.getByTestId("location").textContent).toBe("/todo");
    expect(screen.getByRole("region", { name: "Todo pane (active)" })).toBeTruthy();
  });
});
