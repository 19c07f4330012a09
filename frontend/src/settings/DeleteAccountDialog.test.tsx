import { fireEvent, render, screen } from "@testing-library/react";
import { describe, expect, it, vi } from "vitest";
import type { CalyraClient } from "../client/client";
import { DeleteAccountDialog } from "./DeleteAccountDialog";

function drawn(deleteAccount: (password: string) => Promise<void>) {
  const onDeleted = vi.fn();
  render(
    <DeleteAccountDialog
      email="ann@example.com"
      client={{ deleteAccount } as unknown as CalyraClient}
      onDeleted={onDeleted}
      onClose={() => {}}
    />,
  );
  fireEvent.change(screen.getByLabelText("Type ann@example.com to confirm"), { target: { value: "ANN@example.COM" } });
  fireEvent.change(screen.getByLabelText("Your password"), { target: { value: "pw" } });
  return { onDeleted, confirm: screen.getByRole("button", { name: "Delete forever" }) };
}

describe("the account deletion dialog", () => {
  it("focuses Cancel, turns a refused password into its sentence and stays usable", async () => {
    const deleteAccount = vi.fn().mockRejectedValueOnce("HTTP 401 Unauthorized: invalid credentials").mockResolvedValueOnce(undefined);
    const { onDeleted, confirm } = drawn(deleteAccount);
    expect(document.activeElement).toBe(screen.getByRole("button", { name: "Cancel" }));
    fireEvent.click(confirm);
    await screen.findByText("Wrong password.");
    expect(onDeleted).not.toHaveBeenCalled();
    fireEvent.click(confirm);
    await vi.waitFor(() => expect(onDeleted).toHaveBeenCalledOnce());
    expect(deleteAccount).toHaveBeenCalledWith("pw");
  });

  it("shows any other failure as sent", async () => {
    const { confirm } = drawn(async () => {
      throw "HTTP 403 Forbidden: wrong password";
    });
    fireEvent.click(confirm);
    await screen.findByText("HTTP 403 Forbidden: wrong password");
  });
});
