import type { MouseEvent } from "react";
import type { CalendarDto, VaultDto } from "../client/types";
import { useTextSubmit } from "../services/useTextSubmit";
import { VaultSection, type VaultMembership } from "../services/vaults";
import { calendarDot } from "./CalendarDot";
import { DEFAULT_EVENT_COLOR, TEXTS } from "./texts";

const entryClass = (active: boolean) =>
  `flex w-full min-w-0 items-center gap-2 rounded-md px-2 py-1.5 text-left text-sm hover:bg-accent focus-visible:outline-2 focus-visible:outline-ring ${
    active ? "bg-accent font-medium" : ""
  }`;

function CalendarEntry({
  calendar,
  active,
  onSelect,
  onContextMenu,
}: {
  calendar: CalendarDto;
  active: boolean;
  onSelect: (id: number) => void;
  onContextMenu?: (calendar: CalendarDto, e: MouseEvent) => void;
}) {
  const Dot = calendarDot(calendar.color || DEFAULT_EVENT_COLOR);
  return (
    <button
      type="button"
      aria-current={active ? "true" : undefined}
      className={entryClass(active)}
      onClick={() => onSelect(calendar.id)}
      onContextMenu={onContextMenu && ((e) => onContextMenu(calendar, e))}
    >
      <Dot />
      <span className="min-w-0 flex-1 truncate">{calendar.name}</span>
    </button>
  );
}

/**
 * The calendars in the rail: "All", every calendar outside the vaults (with
 * its tag menu on right-click), the vault section, and the field that makes
 * a new calendar.
 */
export function CalendarSidebar({
  calendars,
  vaulted,
  membership,
  filter,
  onSelect,
  onTagMenu,
  onAddCalendar,
}: {
  calendars: readonly CalendarDto[];
  vaulted: readonly CalendarDto[];
  membership: { vaults: readonly VaultDto[]; members: VaultMembership["members"] };
  filter: number | null;
  onSelect: (id: number | null) => void;
  onTagMenu: (calendar: CalendarDto, x: number, y: number) => void;
  /** answers whether the calendar was made */
  onAddCalendar: (name: string) => Promise<boolean>;
}) {
  const { text: name, setText: setName, submit } = useTextSubmit(onAddCalendar);
  const select = (id: number) => onSelect(id);
  return (
    <div className="flex h-full min-h-0 flex-col">
      <nav aria-label={TEXTS.calendars} className="flex min-h-0 flex-1 flex-col gap-0.5 overflow-y-auto px-2 py-2">
        <h2 className="px-2 pb-1 text-xs font-semibold uppercase tracking-wide text-muted-foreground">{TEXTS.calendars}</h2>
        <button type="button" aria-current={filter === null ? "true" : undefined} className={entryClass(filter === null)} onClick={() => onSelect(null)}>
          <span aria-hidden className="inline-block size-2.5 shrink-0 rounded-full border border-muted-foreground/60" />
          <span className="min-w-0 flex-1 truncate">{TEXTS.all}</span>
        </button>
        {calendars.map((calendar) => (
          <CalendarEntry
            key={calendar.uuid}
            calendar={calendar}
            active={filter === calendar.id}
            onSelect={select}
            onContextMenu={(c, e) => {
              e.preventDefault();
              onTagMenu(c, e.clientX, e.clientY);
            }}
          />
        ))}
        <VaultSection
          moduleId="calendar"
          vaults={membership.vaults}
          members={membership.members}
          containers={vaulted}
          renderContainer={(calendar) => <CalendarEntry calendar={calendar} active={filter === calendar.id} onSelect={select} />}
        />
      </nav>
      <form
        className="border-t px-2 py-2"
        onSubmit={(e) => {
          e.preventDefault();
          void submit();
        }}
      >
        <input
          type="text"
          value={name}
          onChange={(e) => setName(e.target.value)}
          placeholder={TEXTS.newCalendar}
          aria-label={TEXTS.newCalendar}
          className="h-8 w-full rounded-md border bg-background px-2 text-sm focus-visible:outline-2 focus-visible:outline-ring"
        />
      </form>
    </div>
  );
}
