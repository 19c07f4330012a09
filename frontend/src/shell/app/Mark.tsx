/** The product mark: a ring with a short tail. */
export function Mark({ className = "size-6" }: { className?: string }) {
  return (
    <svg viewBox="0 0 24 24" className={className} aria-hidden="true">
      <rect width="24" height="24" rx="6" className="fill-primary" />
      <circle cx="12" cy="11.3" r="4.8" fill="none" strokeWidth="2.6" className="stroke-primary-foreground" />
      <path d="M14.4 14.2 L17.8 17.8" strokeWidth="2.4" strokeLinecap="round" className="stroke-primary-foreground" />
    </svg>
  );
}
