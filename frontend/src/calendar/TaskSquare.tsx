/** The small square outline that marks a task among the events. */
export function TaskSquare({ className = "" }: { className?: string }) {
  return <span aria-hidden className={`inline-block size-2.5 shrink-0 rounded-[2px] border-[1.5px] border-current ${className}`} />;
}
