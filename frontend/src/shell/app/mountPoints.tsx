// Places where shell-wide services mount: the due-today notifications, the
// vault relock, the tag view filter, the tour, the palette, the search and
// the settings dialog.

import type { ReactNode } from "react";
import { getClient } from "../../client/getClient";
import { useAutoRelock } from "../../services/vaults";
import { ViewFilterProvider } from "../../services/tags/ViewFilterContext";
import { TourProvider } from "../tour";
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

/** The settings of the account and the device. */
export { SettingsDialog } from "../../settings";
