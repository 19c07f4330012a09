import { act, fireEvent, render, screen, waitFor } from "@testing-library/react";
import { describe, expect, it, vi } from "vitest";
import { vaultClient } from "../services/vaults/testClient";
import { vault } from "../services/vaults/testVaults";
import { VaultsSection } from "./VaultsSection";

/** The vault client with the container lists and the card's calls; `calls` records their order. */
function settingsClient(vaults = [vault("v1", { name: "Finance", apps: ["notes"] })], members: Record<string, string[]> = {}) {
  const calls: string[] = [];
  const base = vaultClient(vaults, members);
  const client = Object.assign(base, {
    listNotePages: vi.fn(async () => []),
    listLists: vi.fn(async () => [
      { id: 1, uuid: "inbox", name: "Tasks", parentId: null, position: 0, kind: "list" },
      { id: 2, uuid: "taxes", name: "Taxes", parentId: null, position: 1, kind: "list" },
    ]),
    listReadingLists: vi.fn(async () => []),
    listCalendars: vi.fn(async () => []),
    listProjects: vi.fn(async () => []),
    updateVaultSettings: vi.fn(async (_uuid: string, changes: object) => void calls.push(`update ${JSON.stringify(changes)}`)),
    secureContainer: vi.fn(async (_v: string, type: string, uuid: string) => void calls.push(`secure ${type} ${uuid}`)),
    changeVaultPassword: vi.fn(async () => {
      throw "wrong-secret";
    }),
  });
  return { client, calls };
}

async function drawn(setup = settingsClient()) {
  render(<VaultsSection client={setup.client.asClient()} />);
  await screen.findByLabelText("Vault name");
  await screen.findByRole("option", { name: "Todo: Taxes" });
  return setup;
}

describe("the vault cards", () => {
  it("offers lists but the first, and extends the vault's apps before securing", async () => {
    const { calls } = await drawn();
    expect(screen.queryByRole("option", { name: "Todo: Tasks" })).toBeNull();
    const secure = screen.getByRole("button", { name: "Secure" });
    expect(secure).toHaveProperty("disabled", true);
    fireEvent.change(screen.getByLabelText("Container to secure"), { target: { value: "taxes" } });
    fireEvent.click(secure);
    await waitFor(() => expect(calls).toHaveLength(2));
    expect(calls).toEqual([`update {"name":null,"autoRelockSecs":null,"apps":["notes","todo"]}`, "secure list taxes"]);
  });

  it("does not secure when the apps could not be extended, and shows why", async () => {
    const setup = settingsClient();
    setup.client.updateVaultSettings.mockRejectedValueOnce("database is locked");
    await drawn(setup);
    fireEvent.change(screen.getByLabelText("Container to secure"), { target: { value: "taxes" } });
    fireEvent.click(screen.getByRole("button", { name: "Secure" }));
    await screen.findByText("database is locked");
    expect(setup.client.secureContainer).not.toHaveBeenCalled();
  });

  it("sends a rename only for a changed, non-blank name", async () => {
    const { client } = await drawn();
    const field = screen.getByLabelText("Vault name");
    for (const typed of ["   ", " Finance "]) {
      fireEvent.change(field, { target: { value: typed } });
      fireEvent.blur(field);
    }
    expect(client.updateVaultSettings).not.toHaveBeenCalled();
    fireEvent.change(field, { target: { value: " Money " } });
    fireEvent.blur(field);
    expect(client.updateVaultSettings).toHaveBeenCalledWith("v1", { name: "Money", autoRelockSecs: null, apps: null });
  });

  it("keeps Save off below 8 characters and shows a wrong current password as sent", async () => {
    await drawn();
    fireEvent.click(screen.getByRole("button", { name: "Change password" }));
    fireEvent.change(screen.getByLabelText("Current password or recovery code"), { target: { value: "old-pass" } });
    const next = screen.getByLabelText("New password");
    fireEvent.change(next, { target: { value: "1234567" } });
    const save = screen.getByRole("button", { name: "Save" });
    expect(save).toHaveProperty("disabled", true);
    fireEvent.change(next, { target: { value: "12345678" } });
    expect(save).toHaveProperty("disabled", false);
    await act(async () => fireEvent.click(save));
    await screen.findByText("wrong-secret");
    expect(screen.getByLabelText("New password")).toHaveProperty("value", "12345678");
  });

  it("counts a locked vault's members without listing them", async () => {
    const setup = settingsClient([vault("v1", { name: "Finance", locked: true })], { v1: ["taxes", "other"] });
    render(<VaultsSection client={setup.client.asClient()} />);
    await screen.findByText("2 encrypted item(s) — unlock to manage.");
    expect(screen.queryByLabelText("Container to secure")).toBeNull();
  });
});

describe("the vault list", () => {
  it("tells a failed list_vaults with its text and loads again on Try again", async () => {
    const setup = settingsClient();
    setup.client.listVaults.mockRejectedValueOnce("database is locked");
    render(<VaultsSection client={setup.client.asClient()} />);
    await screen.findByText("database is locked");
    expect(screen.queryByText("Loading…")).toBeNull();
    await act(async () => fireEvent.click(screen.getByRole("button", { name: "Try again" })));
    await screen.findByLabelText("Vault name");
    expect(screen.queryByText("database is locked")).toBeNull();
    expect(screen.queryByRole("button", { name: "Try again" })).toBeNull();
  });
});
