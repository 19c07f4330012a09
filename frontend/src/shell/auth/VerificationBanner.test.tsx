import { act, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, expect, it, vi } from "vitest";
import { CalyraClient } from "../../client/client";
import * as clients from "../../client/getClient";
import type { Capabilities } from "../../client/platform";
import type { AccountStatus } from "../../client/types";
import { VerificationBanner } from "./VerificationBanner";

// account_status calls that the test answers one by one, in any order
class StatusClient extends CalyraClient {
  readonly platform = "desktop";
  readonly capabilities = {} as Capabilities;
  readonly pending: ((status: AccountStatus) => void)[] = [];
  accountStatus = vi.fn(() => new Promise<AccountStatus>((resolve) => this.pending.push(resolve)));
}

afterEach(() => vi.restoreAllMocks());

const banner = () => screen.queryByText("Verify your email to start syncing.");

it("keeps the newest account status when an older answer arrives after it", async () => {
  const client = new StatusClient();
  vi.spyOn(clients, "getClient").mockReturnValue(client);
  render(<VerificationBanner />);
  await act(async () => client.pending[0]({ emailVerified: false }));
  expect(banner()).not.toBeNull();

  // a check after a sync pass is still out when the user presses "I've verified"
  act(() => {
    client.status = "idle";
    client.emitChange();
  });
  fireEvent.click(screen.getByText("I've verified"));
  const [afterSync, recheck] = client.pending.slice(1);
  await act(async () => recheck({ emailVerified: true }));
  expect(banner()).toBeNull();

  await act(async () => afterSync({ emailVerified: false }));
  expect(banner()).toBeNull();
});
