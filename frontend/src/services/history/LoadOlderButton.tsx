/** The button under a history list that asks for its next, older page. */
export function LoadOlderButton({ label, onClick }: { label: string; onClick(): void }) {
  return (
    <button
      type="button"
      className="self-center rounded-md border px-3 py-1.5 text-sm hover:bg-accent focus-visible:outline-2 focus-visible:outline-ring"
      onClick={onClick}
    >
      {label}
    </button>
  );
}
