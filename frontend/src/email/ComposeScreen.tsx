import { X } from "lucide-react";
import type { ComposeState, EmailFrame } from "./frame";

/** The compose screen of one draft or new message. */
export function ComposeScreen({ frame }: { frame: EmailFrame; compose: ComposeState }) {
  return (
    <div className="flex items-center justify-between border-b px-4 py-3">
      <h2 className="font-semibold">New message</h2>
      <button type="button" aria-label="Close compose" className="rounded-md p-1.5 hover:bg-accent" onClick={frame.closeCompose}>
        <X className="size-4" />
      </button>
    </div>
  );
}
