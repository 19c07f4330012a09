import { act, fireEvent, render, screen } from "@testing-library/react";
import { describe, expect, it, vi } from "vitest";
import { vaultClient } from "./testClient";
import { UnlockVaultDialog } from "./UnlockVaultDialog";

function open(name = "Finance") {
  const client = vaultClient();
  const onUnlocked = vi.fn();
  const onClose = vi.fn();
  render(<UnlockVaultDialog uuid="v1" name={name} onUnlocked={onUnlocked} onClose={onClose} client={client.asClient()} />);
  return { client, onUnlocked, onClose };
}

const field = (label: string) => screen.getByRole("textbox", { name: label }) as HTMLInputElement;
const passwordField = () => screen.getByLabelText("Vault password") as HTMLInputElement;
const unlockButton = () => screen.getByRole("button", { name: /^Unlock/ }) as HTMLButtonElement;
const type = (input: HTMLInputElement, text: string) => fireEvent.change(input, { target: { value: text } });

describe("unlock dialog", () => {
  it("is named for the vault, with the quoted heading, and focuses the password field", () => {
    open();
    const dialog = screen.getByRole("dialog", { name: "Unlock Finance" });
    expect(dialog.querySelector("h2")!.textContent).toBe(" Unlock “Finance”");
    expect(document.activeElement).toBe(passwordField());
    expect(passwordField().type).toBe("password");
    expect(passwordField().autocomplete).toBe("off");
  });

  it("names an unnamed vault \u201cVault\u201d", () => {
    open("");
    screen.getByRole("dialog", { name: "Unlock Vault" });
  });

  it("keeps Unlock disabled until something is typed", () => {
    open();
    expect(unlockButton().disabled).toBe(true);
    type(passwordField(), "pw");
    expect(unlockButton().disabled).toBe(false);
  });

  it.each([
    ["password", "wrong-secret", "Wrong password."],
    ["recovery", "wrong-secret", "That recovery code is not correct."],
    ["password", "db lock poisoned", "db lock poisoned"],
    ["recovery", "db lock poisoned", "db lock poisoned"],
  ])("in %s mode shows %j as %j and keeps the field", async (mode, failure, shown) => {
    const { client, onUnlocked } = open();
    client.unlockVault.mockRejectedValue(failure);
    client.unlockVaultWithRecovery.mockRejectedValue(failure);
    if (mode === "recovery") fireEvent.click(screen.getByRole("button", { name: "Forgot password? Use recovery code" }));
    const input = mode === "recovery" ? field("XXXX-XXXX-XXXX-…") : passwordField();
    type(input, "secret-1");
    await act(async () => fireEvent.click(unlockButton()));
    expect(screen.getByRole("alert").textContent).toBe(shown);
    expect(input.value).toBe("secret-1");
    expect(unlockButton().disabled).toBe(false);
    expect(unlockButton().textContent).toBe("Unlock");
    expect(onUnlocked).not.toHaveBeenCalled();
  });

  it("calls the command of the mode and runs the after-unlock operation", async () => {
    const { client, onUnlocked } = open();
    type(passwordField(), "hunter22");
    await act(async () => fireEvent.submit(passwordField().form!));
    expect(client.unlockVault).toHaveBeenCalledWith("v1", "hunter22");
    expect(onUnlocked).toHaveBeenCalledTimes(1);

    fireEvent.click(screen.getByRole("button", { name: "Forgot password? Use recovery code" }));
    type(field("XXXX-XXXX-XXXX-…"), "ABCD-EFGH");
    await act(async () => fireEvent.click(unlockButton()));
    expect(client.unlockVaultWithRecovery).toHaveBeenCalledWith("v1", "ABCD-EFGH");
  });

  it("reads \u201cUnlocking\u2026\u201d while the call runs and ignores a second submit", async () => {
    const { client } = open();
    let finish!: () => void;
    client.unlockVault.mockReturnValue(new Promise<void>((resolve) => (finish = resolve)));
    type(passwordField(), "pw");
    await act(async () => fireEvent.click(unlockButton()));
    expect(unlockButton().textContent).toBe("Unlocking…");
    expect(unlockButton().disabled).toBe(true);
    await act(async () => fireEvent.submit(passwordField().form!));
    expect(client.unlockVault).toHaveBeenCalledTimes(1);
    await act(async () => finish());
  });

  it("switching the mode clears the field and the error and focuses the new field", async () => {
    const { client } = open();
    client.unlockVaultWithRecovery.mockRejectedValue("wrong-secret");
    fireEvent.click(screen.getByRole("button", { name: "Forgot password? Use recovery code" }));
    screen.getByText("Enter the recovery code you saved when this vault was created.");
    expect(document.activeElement).toBe(field("XXXX-XXXX-XXXX-…"));
    expect(field("XXXX-XXXX-XXXX-…").autocomplete).toBe("off");
    type(field("XXXX-XXXX-XXXX-…"), "NOPE");
    await act(async () => fireEvent.click(unlockButton()));
    screen.getByText("That recovery code is not correct.");

    fireEvent.click(screen.getByRole("button", { name: "Use password instead" }));
    expect(screen.queryByRole("alert")).toBeNull();
    expect(passwordField().value).toBe("");
    expect(document.activeElement).toBe(passwordField());
    screen.getByText("This vault’s contents are encrypted. Enter its password to unlock.");
  });

  it.each([
    ["Escape", () => fireEvent.keyDown(document.activeElement!, { key: "Escape" })],
    ["Cancel", () => fireEvent.click(screen.getByRole("button", { name: "Cancel" }))],
  ])("%s closes it", (_name, act) => {
    const { onClose } = open();
    act();
    expect(onClose).toHaveBeenCalled();
  });
});
