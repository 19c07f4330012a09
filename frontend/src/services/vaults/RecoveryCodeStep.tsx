import { Copy } from "lucide-react";
import { useRef, useState } from "react";
import { plainButtonClass, primaryButtonClass } from "../../shell/auth/AuthCard";
import * as T from "./texts";
import { VaultDialog } from "./VaultDialog";

function selectWhole(element: HTMLElement | null): void {
  if (!element) return;
  const selection = window.getSelection();
  if (!selection) return;
  const range = document.createRange();
  range.selectNodeContents(element);
  selection.removeAllRanges();
  selection.addRange(range);
}

/**
 * The one showing of a new vault's recovery code. Neither Escape nor the
 * backdrop closes it: only "I saved it — done" does. When the clipboard
 * refuses the code, the code is selected for the user to copy by hand.
 */
export function RecoveryCodeStep({ code, onDone }: { code: string; onDone: () => void }) {
  const [copied, setCopied] = useState(false);
  const box = useRef<HTMLElement>(null);
  const copyButton = useRef<HTMLButtonElement>(null);

  const copy = () => {
    const failed = () => {
      setCopied(false);
      selectWhole(box.current);
    };
    try {
      navigator.clipboard.writeText(code).then(() => setCopied(true), failed);
    } catch {
      failed(); // no clipboard at all
    }
  };

  return (
    <VaultDialog
      label={T.SAVE_CODE_HEADING}
      heading={T.SAVE_CODE_HEADING}
      description={T.SAVE_CODE_TEXT}
      dismissable={false}
      initialFocus={copyButton}
      onClose={() => {}}
    >
      <code
        ref={box}
        data-testid="recovery-code"
        className="block select-all break-all rounded-md border bg-muted px-3 py-3 text-center font-mono text-base tracking-wide"
      >
        {code}
      </code>
      <div className="flex flex-wrap items-center justify-between gap-2">
        <div className="flex items-center gap-2">
          <button ref={copyButton} type="button" aria-label={T.COPY_CODE} className={`${plainButtonClass} flex items-center`} onClick={copy}>
            <Copy aria-hidden className="size-4" />
          </button>
          {copied && (
            <span role="status" className="text-sm text-green-600 dark:text-green-400">
              {T.COPIED}
            </span>
          )}
        </div>
        <button type="button" className={primaryButtonClass} onClick={onDone}>
          {T.SAVED_DONE}
        </button>
      </div>
    </VaultDialog>
  );
}
