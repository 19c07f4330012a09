// The email module's screen as the tests render it: signed in, with the
// flag that shows the module, inside the real routes and shell.
import { act, render } from "@testing-library/react";
import { MemoryRouter, useLocation } from "react-router";
import { vi } from "vitest";
import { mockBridge } from "../../tests/support/mock";
import { resetClientForTests } from "../client/getClient";
import { resetFlagsForTests } from "../client/useFeatureFlags";
import { AppRoutes } from "../shell/AppRoutes";
import { AuthContext } from "../shell/auth/useAuth";

// the first render of a file loads the whole shell, slow on a busy machine
vi.setConfig({ testTimeout: 30_000 });

function Location() {
  const { pathname, search } = useLocation();
  return <output data-testid="location">{pathname + search}</output>;
}

/** A fresh mock shell and client for an account whose flags show the module. */
export function freshEmailShell(): void {
  mockBridge().reset();
  resetClientForTests();
  resetFlagsForTests();
  localStorage.setItem("qiro_flags:me@example.com", JSON.stringify(["email"]));
  mockBridge().respond("feature_flags", ["email"]);
}

/** Renders the shell at `path` with the email module in each of `panes` panes. */
export async function showEmail(path = "/email", panes = 1): Promise<void> {
  const ids = ["a", "b"].slice(0, panes);
  localStorage.setItem(
    "qiro_workspace",
    JSON.stringify({ panes: ids.map((id) => ({ id, moduleId: "email" })), activeId: "a", ratio: 0.5 }),
  );
  render(
    <MemoryRouter initialEntries={[path]}>
      <AuthContext.Provider value={{ email: "me@example.com", signOut: async () => {} }}>
        <AppRoutes />
        <Location />
      </AuthContext.Provider>
    </MemoryRouter>,
  );
  await act(async () => {});
}
