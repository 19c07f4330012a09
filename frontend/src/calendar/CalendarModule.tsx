import { useCallback, useMemo, useRef, useState } from "react";
import { todayLocal } from "../client/dates";
import { errorText } from "../client/errorText";
import { getClient } from "../client/getClient";
import { alertBox } from "../services/dialogs";
import { EntityTagMenu, eventPredicate, taskPredicate, useEntityTags, useViewFilter } from "../services/tags";
import { splitContainers, useVaultMembership } from "../services/vaults";
import { ModulePage } from "../shell/kit/ModulePage";
import type { PaneContextValue } from "../shell/kit/paneContext";
import { useIntent } from "../shell/kit/useIntent";
import { useShell } from "../shell/kit/shellContext";
import { CalendarHeader } from "./CalendarHeader";
import { CalendarSidebar } from "./CalendarSidebar";
import { DaySheet } from "./DaySheet";
import { dayEntries, type DayEntry } from "./entries";
import { MonthGrid } from "./MonthGrid";
import { cellRange, monthCells, monthOf, revealEvent, shiftMonth, type Month } from "./month";
import { QuickAdd } from "./QuickAdd";
import { REVEAL_EVENT, TEXTS } from "./texts";
import { useCalendars, useRangeLists, useTaskLists } from "./useCalendarData";
import { useCoarsePointer } from "../services/useCoarsePointer";

const NO_CALENDARS: never[] = [];
const NO_ENTRIES: DayEntry[] = [];
const REVEAL_KINDS = [REVEAL_EVENT];

/**
 * The calendar module: a month of events with the tasks due and completed
 * each day, the calendars in the rail, and a form that adds an event. All
 * its state lives in memory for the pane's life.
 */
export function CalendarModule(_props: { pane: PaneContextValue }) {
  const client = getClient();
  const shell = useShell();
  const narrow = shell.narrow;
  const coarse = useCoarsePointer();

  const [month, setMonth] = useState<Month>(() => monthOf(new Date()));
  const [calendarFilter, setCalendarFilter] = useState<number | null>(null);
  const [quickDate, setQuickDate] = useState(todayLocal);
  const [sheetDate, setSheetDate] = useState<string | null>(null);
  const [tagTarget, setTagTarget] = useState<{ uuid: string; x: number; y: number } | null>(null);
  const titleRef = useRef<HTMLInputElement>(null);

  const loadedCalendars = useCalendars(client);
  const calendars = loadedCalendars ?? NO_CALENDARS;
  const taskLists = useTaskLists(client);
  const links = useEntityTags();
  const { filter } = useViewFilter();
  const membership = useVaultMembership(client);
  const { normal, vaulted } = useMemo(() => splitContainers(calendars, membership, "calendar"), [calendars, membership]);

  const cells = useMemo(() => monthCells(month), [month]);
  const { from, to } = cellRange(cells);
  const range = useRangeLists(client, from, to);
  const eventPasses = useMemo(() => eventPredicate(calendars, links, filter), [calendars, links, filter]);
  const taskPasses = useMemo(() => taskPredicate(taskLists, links, filter), [taskLists, links, filter]);
  const days = useMemo(
    () => dayEntries({ ...range, calendars, calendarFilter, eventPasses, taskPasses }),
    [range, calendars, calendarFilter, eventPasses, taskPasses],
  );

  const target = calendarFilter ?? calendars[0]?.id ?? null;

  useIntent(REVEAL_KINDS, (intent) => {
    setMonth((shown) => revealEvent(shown, intent.startAt).month);
    setCalendarFilter(null);
  });

  const addEvent = async (title: string, date: string) => {
    if (target === null) return false;
    try {
      await client.addEvent(target, title, date);
      return true;
    } catch (error) {
      void alertBox(errorText(error));
      return false;
    }
  };
  const addCalendar = async (name: string) => {
    try {
      await client.addCalendar(name);
      return true;
    } catch (error) {
      void alertBox(errorText(error));
      return false;
    }
  };
  const pickDay = useCallback((iso: string) => {
    setQuickDate(iso);
    titleRef.current?.focus();
  }, []);
  const closeSheet = useCallback(() => setSheetDate(null), []);

  const sidebar = (
    <CalendarSidebar
      calendars={normal}
      vaulted={vaulted}
      membership={membership}
      filter={calendarFilter}
      onSelect={(id) => {
        setCalendarFilter(id);
        shell.closeDrawer();
      }}
      onTagMenu={(calendar, x, y) => setTagTarget({ uuid: calendar.uuid, x, y })}
      onAddCalendar={addCalendar}
    />
  );

  return (
    <ModulePage sidebar={sidebar} title={TEXTS.moduleTitle}>
      <div className="flex h-full min-h-0 flex-col">
        <CalendarHeader
          month={month}
          onShift={(delta) => setMonth((shown) => shiftMonth(shown, delta))}
          quickAdd={<QuickAdd disabled={target === null} date={quickDate} onDateChange={setQuickDate} titleRef={titleRef} onAdd={addEvent} />}
        />
        {loadedCalendars !== null && target === null && (
          <p role="status" className="border-b bg-muted/40 px-3 py-2 text-sm text-muted-foreground">
            {TEXTS.noCalendarsNotice}
          </p>
        )}
        <MonthGrid
          cells={cells}
          days={days}
          today={todayLocal()}
          narrow={narrow}
          coarse={coarse}
          canAdd={target !== null}
          onOpenDay={setSheetDate}
          onPickDay={pickDay}
        />
      </div>
      <DaySheet date={sheetDate} entries={sheetDate === null ? NO_ENTRIES : (days.get(sheetDate) ?? NO_ENTRIES)} onClose={closeSheet} />
      {tagTarget && (
        <EntityTagMenu entityKind="calendar" entityUuid={tagTarget.uuid} anchor={{ x: tagTarget.x, y: tagTarget.y }} onClose={() => setTagTarget(null)} />
      )}
    </ModulePage>
  );
}
