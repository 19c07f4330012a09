import { render, screen } from "@testing-library/react";
import { afterEach, expect, it, vi } from "vitest";
import { CalyraClient } from "../../client/client";
import * as clients from "../../client/getClient";
import type { Capabilities } from "../../client/platform";
import { ErrorScreen } from "../ErrorScreen";
import { AuthGate } from "./AuthGate";

class FailingAuthClient extends CalyraClient {
  readonly platform = "desktop";
  readonly capabilities = {} as Capabilities;
  currentAuth = vi.fn(() => Promise.reject("Your data could not be opened: sqlite: file is not a database (/d/u.db)"));
}

afterEach(() => vi.restoreAllMocks());

// A session whose data could not be opened is neither signed out (the form
// would ask for a sign-in the user already has) nor an empty account.
it("shows the error screen with the reason when the session's data could not be opened", async () => {
  vi.spyOn(console, "error").mockImplementation(() => {});
  vi.spyOn(clients, "getClient").mockReturnValue(new FailingAuthClient());
  render(
    <ErrorScreen>
      <AuthGate>
        <p>the account</p>
      </AuthGate>
    </ErrorScreen>,
  );
  const alert = await screen.findByRole("alert");
  expect(alert.querySelector("pre")?.textContent).toBe(
    "Your data could not be opened: sqlite: file is not a database (/d/u.db)",
  );
  expect(screen.queryByText("the account")).toBeNull();
  expect(screen.queryByRole("button", { name: /sign in/i })).toBeNull();
});
