import { BookOpen, CalendarClock, CalendarDays, CircleAlert, CircleCheck, ListPlus, NotebookPen } from "lucide-react";
import { useCallback } from "react";
import { useNavigate } from "react-router";
import { asList } from "../client/answerShape";
import { errorText } from "../client/errorText";
import { getClient } from "../client/getClient";
import { reportClientError } from "../client/report";
import type { SavedPageDto, TaskDto } from "../client/types";
import { blockPlainText } from "../notes/editor";
import { alertBox } from "../services/dialogs";
import { openableUrl } from "../services/pages/pageTitle";
import { postIntent } from "../shell/kit/intents";
import { ModulePage } from "../shell/kit/ModulePage";
import type { PaneContextValue } from "../shell/kit/paneContext";
import { useShell } from "../shell/kit/shellContext";
import { AgendaHeader } from "./AgendaHeader";
import { AgendaSidebar } from "./AgendaSidebar";
import { toggledBlock, type ChecklistItem } from "./checklist";
import { DayNote } from "./DayNote";
import { addDays } from "./days";
import { QuickAdd } from "./QuickAdd";
import { EventRow, ItemRow, SavedPageRow, TaskRow } from "./Rows";
import { Section } from "./Section";
import { quickAddList, taskToggle } from "./tasks";
import { cannotOpen, TEXTS } from "./texts";
import { useAgendaData, useNotePageList } from "./useAgendaData";
import { useAgendaDay } from "./useAgendaDay";
import { useDayNote } from "./useDayNote";
import type { BlockLike } from "../notes/editor/content";

/** A write the user started: its failure goes to the error report, and the screen shows what the next read finds. */
function write(promise: Promise<unknown>): void {
  promise.catch((error) => reportClientError(error, { source: "agenda/write" }));
}

const ignore = () => {};

/**
 * The agenda: one day's events, the tasks due, overdue, completed and added
 * that day, dated checklist items of the notes, the pages saved and finished
 * that day, and the day's own note.
 */
export function AgendaModule(_props: { pane: PaneContextValue }) {
  const client = getClient();
  const shell = useShell();
  const navigate = useNavigate();
  const { today, day, setDay } = useAgendaDay();
  const notePages = useNotePageList(client);
  const data = useAgendaData(client, day, today, notePages);
  const dayNote = useDayNote(client, day);

  const selectDay = (next: string) => {
    setDay(next);
    shell.closeDrawer();
  };

  const toggleTask = (task: TaskDto) => {
    const step = taskToggle(task, today);
    write(step.kind === "recurring" ? client.completeRecurring(task.id, step.nextDueDate) : client.setCompleted(task.id, step.completed));
  };

  const toggleItem = (item: ChecklistItem) =>
    write(
      (async () => {
        // the block is read again: the item may have moved or changed since the day was read
        const block = asList(await client.listNoteTodoBlocks()).find((b) => b.blockUuid === item.blockUuid);
        if (!block) return;
        const root = toggledBlock(block.content, item.path);
        if (!root) return;
        await client.updateNoteBlock(block.blockUuid, JSON.stringify(root), blockPlainText(root as unknown as BlockLike), block.blockType, block.position);
      })(),
    );

  const openPage = useCallback(
    (uuid: string | null) => {
      if (uuid) postIntent({ kind: "notes:open-page", uuid });
      navigate("/notes");
    },
    [navigate],
  );

  const openSaved = (page: SavedPageDto) => {
    const url = openableUrl(page.url);
    if (url === null) void alertBox(cannotOpen);
    else client.openPageUrl(url).catch(ignore);
  };

  const addTask = async (title: string) => {
    try {
      const list = quickAddList(asList(await client.listLists()));
      if (!list) {
        void alertBox(TEXTS.noList);
        return false;
      }
      await client.addTask(list.id, title, { sectionId: null, dueDate: day });
      return true;
    } catch (error) {
      void alertBox(errorText(error));
      return false;
    }
  };

  const taskRows = (tasks: readonly TaskDto[]) =>
    tasks.map((task) => <TaskRow key={`t${task.id}`} task={task} today={today} onToggle={() => toggleTask(task)} onOpen={() => navigate("/todo")} />);
  const itemRows = (items: readonly ChecklistItem[]) =>
    items.map((item) => (
      <ItemRow
        key={`i${item.blockUuid}:${item.path.join(".")}`}
        item={item}
        onToggle={() => toggleItem(item)}
        onOpen={() => openPage(item.pageUuid)}
      />
    ));
  const pageRows = (pages: readonly SavedPageDto[]) => pages.map((page) => <SavedPageRow key={page.uuid} page={page} onOpen={() => openSaved(page)} />);

  const isToday = day === today;
  const hasOverdue = isToday && (data.overdue.length > 0 || data.overdueItems.length > 0);
  const hasReading = data.savedAdded.length > 0 || data.savedFinished.length > 0;
  const subLabel = "px-2 pt-1 text-xs font-medium uppercase tracking-wide text-muted-foreground";

  return (
    <ModulePage sidebar={<AgendaSidebar day={day} onSelect={selectDay} />} title={TEXTS.moduleTitle}>
      <div className="flex min-h-full flex-col">
        <AgendaHeader day={day} today={today} onShift={(delta) => setDay(addDays(day, delta))} onToday={() => setDay(today)} />
        <div className="mx-auto w-full max-w-3xl px-2 pb-8 sm:px-4">
          <Section title={TEXTS.events} icon={CalendarDays}>
            {data.events.length === 0 ? (
              <p className="px-2 py-1 text-sm text-muted-foreground">{TEXTS.noEvents}</p>
            ) : (
              data.events.map((event) => <EventRow key={event.uuid} event={event} onOpen={() => navigate("/calendar")} />)
            )}
          </Section>
          {hasOverdue && (
            <Section title={TEXTS.overdue} icon={CircleAlert}>
              {taskRows(data.overdue)}
              {itemRows(data.overdueItems)}
            </Section>
          )}
          <Section title={TEXTS.due} icon={CalendarClock}>
            {taskRows(data.due)}
            {itemRows(data.dueItems)}
            <QuickAdd key={day} onAdd={addTask} />
          </Section>
          {data.completed.length > 0 && (
            <Section title={TEXTS.completed} icon={CircleCheck}>
              {taskRows(data.completed)}
            </Section>
          )}
          {data.added.length > 0 && (
            <Section title={TEXTS.added} icon={ListPlus}>
              {taskRows(data.added)}
            </Section>
          )}
          {hasReading && (
            <Section title={TEXTS.reading} icon={BookOpen}>
              {data.savedAdded.length > 0 && <p className={subLabel}>{TEXTS.saved}</p>}
              {pageRows(data.savedAdded)}
              {data.savedFinished.length > 0 && <p className={subLabel}>{TEXTS.finished}</p>}
              {pageRows(data.savedFinished)}
            </Section>
          )}
          <Section title={TEXTS.dailyNote} icon={NotebookPen}>
            <DayNote client={client} status={dayNote.status} pages={notePages} onCreate={() => void dayNote.create()} onOpenPage={openPage} />
          </Section>
        </div>
      </div>
    </ModulePage>
  );
}
