// Stand-ins for the shared pieces this screen uses that are still being
// built elsewhere (confirmation dialog, progress pie, view filter, vault
// membership and section, entity history). Each keeps the shape the screen
// needs and is replaced by the shared one when it lands.

import * as AlertDialog from "@radix-ui/react-alert-dialog";
import type { ListDto, SectionDto, TaskDto } from "../client/types";

export function ConfirmDialog({
  open,
  title,
  message,
  confirmLabel = "Delete",
  onConfirm,
  onCancel,
}: {
  open: boolean;
  title: string;
  message: string;
  confirmLabel?: string;
  onConfirm(): void;
  onCancel(): void;
}) {
  return (
    <AlertDialog.Root open={open} onOpenChange={(o) => !o && onCancel()}>
      <AlertDialog.Portal>
        <AlertDialog.Overlay className="fixed inset-0 z-50 bg-black/40" />
        <AlertDialog.Content
          aria-label={title}
          className="fixed top-1/2 left-1/2 z-50 w-[min(24rem,calc(100vw-2rem))] -translate-x-1/2 -translate-y-1/2 space-y-3 rounded-xl border bg-popover p-5 text-popover-foreground shadow-lg"
        >
          <AlertDialog.Title className="text-base font-semibold">{title}</AlertDialog.Title>
          <AlertDialog.Description className="text-sm text-muted-foreground">{message}</AlertDialog.Description>
          <div className="flex justify-end gap-2">
            <AlertDialog.Cancel className="rounded-md border px-3 py-1.5 text-sm">Cancel</AlertDialog.Cancel>
            <AlertDialog.Action autoFocus className="rounded-md bg-destructive px-3 py-1.5 text-sm text-white" onClick={onConfirm}>
              {confirmLabel}
            </AlertDialog.Action>
          </div>
        </AlertDialog.Content>
      </AlertDialog.Portal>
    </AlertDialog.Root>
  );
}

export function ProgressPie(_props: { open: number; total: number; size?: number }) {
  return null;
}

export function FilterButton() {
  return null;
}

/** The view filter's predicates for this screen; all pass while no filter is active. */
export function useTodoFilter(_lists: readonly ListDto[]) {
  return {
    active: false,
    visibleLists: null as ReadonlySet<number> | null,
    taskPasses: (_task: TaskDto) => true,
    sectionPasses: (_section: SectionDto) => true,
  };
}

/** Ids of the lists that belong to a vault. */
export function useVaultListIds(): ReadonlySet<number> {
  return EMPTY;
}
const EMPTY: ReadonlySet<number> = new Set();

export function VaultSection(_props: { onSelect(list: ListDto): void }) {
  return null;
}

export function EntityHistory({ emptyText }: { entityKind: string; entityUuid: string; emptyText: string }) {
  return <p className="px-3 py-2 text-sm text-muted-foreground">{emptyText}</p>;
}
