import type { EmailFrame } from "./frame";

/** The message list column and the reading column of the current folder. */
export function MailColumns({ frame }: { frame: EmailFrame }) {
  return (
    <div className="flex h-full min-h-0">
      <section aria-label="Messages" className="flex w-full max-w-sm flex-col border-r">
        <header className="border-b px-4 py-3">
          <h2 className="truncate font-semibold">{frame.folder?.name}</h2>
        </header>
      </section>
      <div className="flex flex-1 items-center justify-center text-sm text-muted-foreground">Select a message to read it.</div>
    </div>
  );
}
