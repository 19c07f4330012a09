// Places where shell-wide services mount. Each is empty until its service
// is built (due-today notifications, tag view filter, tour, command palette,
// global search, settings dialog).

import type { ReactNode } from "react";
import { getClient } from "../../client/getClient";
import { useAutoRelock } from "../../services/vaults";
import { ViewFilterProvider } from "../../services/tags/ViewFilterContext";
import { TourProvider } from "../tour";

export function DueTodayNotifier() {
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

export function CommandPalette() {
  return null;
}

export function GlobalSearch() {
  return null;
}

/** The settings of the account and the device. */
export { SettingsDialog } from "../../settings";
