// The pieces the vault dialogs' forms share.
import { forwardRef, type InputHTMLAttributes } from "react";
import { errorClass, inputClass, plainButtonClass, primaryButtonClass } from "../../shell/auth/AuthCard";
import { CANCEL } from "./texts";

/** A field whose placeholder is also its accessible name. */
export const DialogField = forwardRef<HTMLInputElement, InputHTMLAttributes<HTMLInputElement> & { label: string }>(
  function DialogField({ label, className = "", ...props }, ref) {
    return <input ref={ref} aria-label={label} placeholder={label} className={`${inputClass} ${className}`} {...props} />;
  },
);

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
