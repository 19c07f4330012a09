/** The page's root inside the router and the error screen. */
export function Root() {
  return <div className="flex h-full items-center justify-center text-muted-foreground">Loading…</div>;
}
