import { forwardRef, type InputHTMLAttributes } from "react";

export type LabelledFieldProps = InputHTMLAttributes<HTMLInputElement> & {
  /** the field's accessible name and its placeholder */
  label: string;
  /** the name also as a small caption over the field, so a filled field still says what it holds */
  caption?: boolean;
};

/** A text field named by its label, which is also its placeholder (and, asked for, its caption). */
export const LabelledField = forwardRef<HTMLInputElement, LabelledFieldProps>(function LabelledField({ label, caption = false, ...props }, ref) {
  const input = <input ref={ref} aria-label={label} placeholder={label} {...props} />;
  if (!caption) return input;
  return (
    <div className="space-y-1">
      <span aria-hidden className="block text-xs font-medium text-muted-foreground">
        {label}
      </span>
      {input}
    </div>
  );
});
