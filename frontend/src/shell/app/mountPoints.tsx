// Places where shell-wide services mount. Each is empty until its service
// is built (settings dialog).

import { useState, type ReactNode } from "react";
import { getClient } from "../../client/getClient";
import { NewVaultDialog, useAutoRelock } from "../../services/vaults";
import { useAuth } from "../auth/useAuth";
import { ViewFilterProvider } from "../../services/tags/ViewFilterContext";
import { TourProvider, TourSettings } from "../tour";
import { useDueTodayWatcher } from "../../todo/useDueTodayWatcher";

/** Announces the tasks due today, for a user who opted in. */
export function DueTodayNotifier() {
  useDueTodayWatcher(getClient());
  return null;
}

/** Locks idle vaults while the signed-in application is shown. */
export function VaultRelockPoll() {
  useAutoRelock(getClient());
  return null;
}

/** The window's one tag view filter, shared by every module in either pane. */
export function TagViewFilter({ children }: { children: ReactNode }) {
  return <ViewFilterProvider>{children}</ViewFilterProvider>;
}

/** The guided tour and the occasional tips. */
export function Tour({ children }: { children: ReactNode }) {
  return <TourProvider>{children}</TourProvider>;
}

export { CommandPalette } from "../../palette/CommandPalette";
export { GlobalSearch } from "../../palette/GlobalSearch";

/** Stands in for the settings dialog until it is built: the account, sign-out and a new vault. */
export function SettingsDialog({ open, onClose }: { open: boolean; onClose: () => void }) {
  const { email, signOut } = useAuth();
  const [creatingVault, setCreatingVault] = useState(false);
  if (!open) return null;
  // a vault made in the settings starts in the notes module
  if (creatingVault) {
    return <NewVaultDialog moduleId="notes" onCreated={() => setCreatingVault(false)} onClose={() => setCreatingVault(false)} />;
  }
  return (
    <div
      className="fixed inset-0 z-50 flex items-center justify-center bg-black/40"
      onMouseDown={(e) => {
        if (e.target === e.currentTarget) onClose();
      }}
      onKeyDown={(e) => e.key === "Escape" && onClose()}
    >
      <div role="dialog" aria-label="Settings" className="w-96 space-y-3 rounded-xl border bg-popover p-5 text-popover-foreground">
        <h2 className="text-lg font-semibold">Settings</h2>
        <p className="truncate text-sm">{email}</p>
        <div className="flex gap-2">
          <button type="button" className="rounded-md border px-3 py-1.5 text-sm" onClick={() => void signOut()}>
            Sign out
          </button>
          <button type="button" className="rounded-md border px-3 py-1.5 text-sm" onClick={() => setCreatingVault(true)}>
            New vault
          </button>
          <button type="button" autoFocus className="rounded-md border px-3 py-1.5 text-sm" onClick={onClose}>
            Close
          </button>
        </div>
        <TourSettings onCloseSettings={onClose} />
      </div>
    </div>
  );
}
