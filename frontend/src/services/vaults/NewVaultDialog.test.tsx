import { act, fireEvent, render, screen } from "@testing-library/react";
import { describe, expect, it, vi } from "vitest";
import { NewVaultDialog } from "./NewVaultDialog";
import { vaultClient } from "./testClient";

function open() {
  const client = vaultClient();
  const onCreated = vi.fn();
  const onClose = vi.fn();
  render(<NewVaultDialog moduleId="todo" onCreated={onCreated} onClose={onClose} client={client.asClient()} />);
  return { client, onCreated, onClose };
}

const input = (label: string) => screen.getByLabelText(label) as HTMLInputElement;
const type = (label: string, text: string) => fireEvent.change(input(label), { target: { value: text } });
const createButton = () => screen.getByRole("button", { name: /^Create vault|^Creating/ }) as HTMLButtonElement;
const overlay = () => screen.getByRole("dialog").parentElement!;

async function fillAndCreate(name: string, password: string, confirm = password) {
  type("Vault name (e.g. Finance)", name);
  type("Vault password (min 8 characters)", password);
  type("Confirm password", confirm);
  await act(async () => fireEvent.click(createButton()));
}

describe("new-vault dialog", () => {
  it("shows its texts, focuses the name and asks for new passwords", () => {
    open();
    const dialog = screen.getByRole("dialog", { name: "New vault" });
    expect(dialog.querySelector("h2")!.textContent).toBe(" New vault");
    screen.getByText(/end-to-end encrypted — the server can never read them\./);
    screen.getByText("Items synced before securing remain in the server’s history until redaction ships.");
    expect(document.activeElement).toBe(input("Vault name (e.g. Finance)"));
    expect(input("Vault password (min 8 characters)").autocomplete).toBe("new-password");
    expect(input("Confirm password").autocomplete).toBe("new-password");
    expect(createButton().disabled).toBe(true);
  });

  it.each([
    ["short", "short", "Use at least 8 characters."],
    ["longenough", "longenougH", "Passwords don’t match."],
  ])("password %j confirmed as %j shows %j and creates nothing", async (password, confirm, shown) => {
    const { client } = open();
    await fillAndCreate("Work", password, confirm);
    expect(screen.getByRole("alert").textContent).toBe(shown);
    expect(client.createVault).not.toHaveBeenCalled();
  });

  it.each([
    ["   ", "Vault"],
    ["  Finance ", "Finance"],
  ])("creates the name %j as %j in the given module", async (name, sent) => {
    const { client } = open();
    await fillAndCreate(name, "longenough");
    expect(client.createVault).toHaveBeenCalledWith(sent, "longenough", ["todo"]);
  });

  it("shows a failure and enables the button again", async () => {
    const { client } = open();
    client.createVault.mockRejectedValue("no database open");
    await fillAndCreate("Work", "longenough");
    expect(screen.getByRole("alert").textContent).toBe("no database open");
    expect(createButton().disabled).toBe(false);
  });

  it("stays open while the create call runs", async () => {
    const { client, onClose } = open();
    let finish!: (v: { uuid: string; recoveryCode: string }) => void;
    client.createVault.mockReturnValue(new Promise((resolve) => (finish = resolve)));
    await fillAndCreate("Work", "longenough");
    expect(createButton().textContent).toBe("Creating…");
    expect(createButton().disabled).toBe(true);
    fireEvent.keyDown(document.activeElement!, { key: "Escape" });
    expect(onClose).not.toHaveBeenCalled();
    await act(async () => finish({ uuid: "v9", recoveryCode: "AAAA-BBBB" }));
    screen.getByRole("heading", { name: "Save your recovery code" });
  });

  it("closes on Escape, Cancel and a press that starts and ends on the backdrop, not one that only ends there", () => {
    const { onClose } = open();
    fireEvent.pointerDown(screen.getByRole("dialog"));
    fireEvent.click(overlay());
    expect(onClose).not.toHaveBeenCalled();
    fireEvent.pointerDown(overlay());
    fireEvent.click(overlay());
    expect(onClose).toHaveBeenCalledTimes(1);
    fireEvent.keyDown(document.activeElement!, { key: "Escape" });
    expect(onClose).toHaveBeenCalledTimes(2);
    fireEvent.click(screen.getByRole("button", { name: "Cancel" }));
    expect(onClose).toHaveBeenCalledTimes(3);
  });

  describe("recovery step", () => {
    async function created() {
      const opened = open();
      opened.client.createVault.mockResolvedValue({ uuid: "v9", recoveryCode: "K7QX-2M4P-9RTW" });
      await fillAndCreate("Work", "longenough");
      return opened;
    }

    it("shows the code once and hands the uuid over on \u201cI saved it \u2014 done\u201d", async () => {
      const { onCreated, onClose } = await created();
      screen.getByRole("dialog", { name: "Save your recovery code" });
      screen.getByText(/This is the ONLY other way into this vault\./);
      expect(screen.getByTestId("recovery-code").textContent).toBe("K7QX-2M4P-9RTW");
      expect(screen.getByTestId("recovery-code").className).toContain("select-all");
      fireEvent.click(screen.getByRole("button", { name: "I saved it — done" }));
      expect(onCreated).toHaveBeenCalledWith("v9");
      expect(onClose).not.toHaveBeenCalled();
    });

    it("ignores Escape and the backdrop", async () => {
      const { onClose, onCreated } = await created();
      fireEvent.keyDown(document.activeElement!, { key: "Escape" });
      fireEvent.pointerDown(overlay());
      fireEvent.click(overlay());
      expect(onClose).not.toHaveBeenCalled();
      expect(onCreated).not.toHaveBeenCalled();
      screen.getByRole("dialog", { name: "Save your recovery code" });
    });

    it("copies the code and says so", async () => {
      const writeText = vi.fn(async () => {});
      vi.stubGlobal("navigator", { ...navigator, clipboard: { writeText } });
      await created();
      await act(async () => fireEvent.click(screen.getByRole("button", { name: "Copy recovery code" })));
      expect(writeText).toHaveBeenCalledWith("K7QX-2M4P-9RTW");
      screen.getByText("Copied.");
    });

    it.each([
      ["refuses", { writeText: vi.fn(async () => Promise.reject(new Error("not allowed"))) }],
      ["is missing", undefined],
    ])("selects the code when the clipboard %s, without \u201cCopied.\u201d", async (_name, clipboard) => {
      vi.stubGlobal("navigator", { ...navigator, clipboard });
      await created();
      await act(async () => fireEvent.click(screen.getByRole("button", { name: "Copy recovery code" })));
      expect(screen.queryByText("Copied.")).toBeNull();
      expect(window.getSelection()!.toString()).toBe("K7QX-2M4P-9RTW");
    });
  });
});
