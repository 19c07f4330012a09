import { Archive, Bell, BellOff, CheckCheck, History } from "lucide-react";
import type { ReactNode } from "react";
import { ProgressPie } from "../services/progress/ProgressPie";
import { FilterButton } from "../services/tags";
import { TEXT } from "./texts";
import type { DueNotificationOptIn } from "./useDueNotificationOptIn";

export interface ListHeaderProps {
  title: string;
  hasList: boolean;
  counts: { open: number; total: number };
  narrow: boolean;
  activityOpen: boolean;
  showCompleted: boolean;
  showArchived: boolean;
  onToggleActivity(): void;
  onToggleCompleted(): void;
  onToggleArchived(): void;
  /** The due-today switch; null where notifications cannot be shown. */
  notifications: DueNotificationOptIn | null;
}

function Toggle({
  on,
  onLabel,
  offLabel,
  tooltip,
  onClick,
  children,
}: {
  on: boolean;
  onLabel: string;
  offLabel: string;
  /** The hover text, when it differs from the label. */
  tooltip?: string;
  onClick(): void;
  children: ReactNode;
}) {
  const label = on ? onLabel : offLabel;
  return (
    <button
      type="button"
      aria-label={label}
      title={tooltip ?? label}
      aria-pressed={on}
      onClick={onClick}
      className={`rounded-md p-1.5 hover:bg-accent focus-visible:ring-2 focus-visible:ring-ring focus-visible:outline-none ${on ? "text-foreground" : "text-muted-foreground"}`}
    >
      {children}
    </button>
  );
}

/** The list's name, pie and counts, and the view buttons. */
export function ListHeader(props: ListHeaderProps) {
  const { title, hasList, counts } = props;
  return (
    <header className="flex items-start gap-3 border-b px-4 py-3">
      <div className="min-w-0 flex-1">
        <div className="flex items-center gap-2">
          <h2 className="truncate text-lg font-semibold">{title}</h2>
          {hasList && <ProgressPie open={counts.open} total={counts.total} size={20} />}
        </div>
        {hasList && <p className="text-xs text-muted-foreground tabular-nums">{TEXT.counts(counts.open, counts.total)}</p>}
      </div>
      <div className="flex shrink-0 items-center gap-0.5">
        <FilterButton />
        {hasList && (
          <>
            {!props.narrow && (
              <Toggle on={props.activityOpen} onLabel={TEXT.hideActivity} offLabel={TEXT.showActivity} onClick={props.onToggleActivity}>
                <History className="size-4" />
              </Toggle>
            )}
            {props.notifications && (
              <Toggle
                on={props.notifications.on}
                onLabel={TEXT.disableNotifications}
                offLabel={TEXT.enableNotifications}
                tooltip={props.notifications.on ? TEXT.notificationsOn : TEXT.notificationsOff}
                onClick={props.notifications.toggle}
              >
                {props.notifications.on ? <Bell className="size-4" /> : <BellOff className="size-4" />}
              </Toggle>
            )}
            <Toggle on={props.showCompleted} onLabel={TEXT.hideCompleted} offLabel={TEXT.showCompleted} onClick={props.onToggleCompleted}>
              <CheckCheck className="size-4" />
            </Toggle>
            <Toggle on={props.showArchived} onLabel={TEXT.hideArchived} offLabel={TEXT.showArchived} onClick={props.onToggleArchived}>
              <Archive className="size-4" />
            </Toggle>
          </>
        )}
      </div>
    </header>
  );
}
