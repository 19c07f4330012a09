// The pieces the vault dialogs' forms share.
import { forwardRef } from "react";
import { errorClass, inputClass, plainButtonClass, primaryButtonClass } from "../../shell/auth/AuthCard";
import { LabelledField, type LabelledFieldProps } from "../forms/LabelledField";
import { CANCEL } from "./texts";

/** A labelled field in the dialogs' own look. */
export const DialogField = forwardRef<HTMLInputElement, LabelledFieldProps>(function DialogField({ className = "", ...props }, ref) {
  return <LabelledField ref={ref} className={`${inputClass} ${className}`} {...props} />;
});

/** The failure line under the fields, when there is one. */
export function DialogError({ text }: { text: string | null }) {
  if (!text) return null;
  return (
    <p role="alert" className={errorClass}>
      {text}
    </p>
  );
}

/** "Cancel" and the form's submit button. */
export function DialogButtons({
  submit,
  submitDisabled,
  cancelDisabled = false,
  onCancel,
}: {
  submit: string;
  submitDisabled: boolean;
  cancelDisabled?: boolean;
  onCancel: () => void;
}) {
  return (
    <div className="flex justify-end gap-2 pt-1">
      <button type="button" disabled={cancelDisabled} className={plainButtonClass} onClick={onCancel}>
        {CANCEL}
      </button>
      <button type="submit" disabled={submitDisabled} className={primaryButtonClass}>
        {submit}
      </button>
    </div>
  );
}
