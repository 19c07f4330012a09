import type { KeyboardEvent, Ref } from "react";

/** The text field at the top of the tag menu and the filter popover; its placeholder is its label. */
export function MenuField({
  inputRef,
  value,
  onChange,
  onKeyDown,
  placeholder,
}: {
  inputRef?: Ref<HTMLInputElement>;
  value: string;
  onChange: (value: string) => void;
  onKeyDown: (e: KeyboardEvent<HTMLInputElement>) => void;
  placeholder: string;
}) {
  return (
    <input
      ref={inputRef}
      value={value}
      onChange={(e) => onChange(e.target.value)}
      onKeyDown={onKeyDown}
      placeholder={placeholder}
      aria-label={placeholder}
      className="mb-1 w-full rounded-md border bg-background px-2 py-1.5 text-sm outline-none focus-visible:ring-2 focus-visible:ring-ring"
    />
  );
}
