import { fireEvent, render, screen } from "@testing-library/react";
import { describe, expect, it, vi } from "vitest";
import type { NoteDbFieldDto } from "../../client/types";
import { ColumnDialog } from "./ColumnDialog";

const field = (fieldType: string, config = "{}"): NoteDbFieldDto => ({
  uuid: "f",
  tableUuid: "t",
  name: "Score",
  fieldType,
  config,
  position: 0,
  updatedAt: "",
});

function setup(existing: NoteDbFieldDto | null) {
  const onSubmit = vi.fn();
  const onClose = vi.fn();
  render(<ColumnDialog field={existing} onSubmit={onSubmit} onDelete={vi.fn()} onClose={onClose} />);
  return { onSubmit, onClose };
}

describe("ColumnDialog", () => {
  it("keeps a stored type it does not know, listed under its raw name", () => {
    const { onSubmit } = setup(field("formula", '{"decimals":1,"extra":true}'));
    const type = screen.getByRole("combobox", { name: "Column type" }) as HTMLSelectElement;
    expect([...type.options].map((o) => o.text)).toEqual(["Text", "Number", "Date", "Checkbox", "Select", "Currency", "formula"]);
    expect(type.value).toBe("formula");
    fireEvent.click(screen.getByRole("button", { name: "Save" }));
    expect(onSubmit).toHaveBeenCalledWith({ name: "Score", fieldType: "formula", config: '{"decimals":1}' });
  });

  it("disables the submit while the name is blank and sends the name trimmed", () => {
    const { onSubmit } = setup(null);
    const add = screen.getByRole("button", { name: "Add column" });
    const name = screen.getByRole("textbox", { name: "Column name" });
    fireEvent.change(name, { target: { value: "   " } });
    expect(add).toHaveProperty("disabled", true);
    fireEvent.submit(name.closest("form")!);
    expect(onSubmit).not.toHaveBeenCalled();
    fireEvent.change(name, { target: { value: " Price " } });
    fireEvent.change(screen.getByRole("combobox", { name: "Column type" }), { target: { value: "select" } });
    const option = screen.getByRole("textbox", { name: "Add option…" });
    fireEvent.change(option, { target: { value: "A b" } });
    // Enter in the option input adds the option, it does not save the column
    fireEvent.keyDown(option, { key: "Enter" });
    expect(onSubmit).not.toHaveBeenCalled();
    fireEvent.change(option, { target: { value: "a-b" } });
    fireEvent.click(screen.getByRole("button", { name: "Add" }));
    expect(screen.getByRole("button", { name: "Remove option a-b" })).toBeTruthy();
    fireEvent.click(add);
    expect(onSubmit).toHaveBeenCalledWith({
      name: "Price",
      fieldType: "select",
      config: '{"options":[{"id":"a-b","label":"A b"},{"id":"a-b-2","label":"a-b"}]}',
    });
  });

  it("closes on a backdrop click only when the press began on the backdrop, and on Escape", () => {
    const { onClose } = setup(null);
    const backdrop = screen.getByTestId("db-dialog-backdrop");
    const name = screen.getByRole("textbox", { name: "Column name" });
    // a press in the dialog released on the backdrop (a text selection dragged out)
    fireEvent.pointerDown(name);
    fireEvent.click(backdrop);
    expect(onClose).not.toHaveBeenCalled();
    fireEvent.pointerDown(backdrop);
    fireEvent.click(backdrop);
    expect(onClose).toHaveBeenCalledTimes(1);
    const outside = vi.fn();
    window.addEventListener("keydown", outside);
    fireEvent.keyDown(name, { key: "Escape" });
    window.removeEventListener("keydown", outside);
    expect(onClose).toHaveBeenCalledTimes(2);
    expect(outside).not.toHaveBeenCalled();
  });
});
