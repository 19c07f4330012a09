import type { SavedPageDto } from "../client/types";
import { PageRow, type PageRowActions } from "./PageRow";
import { Section } from "./Section";
import type { Sections } from "./sections";
import { TEXTS } from "./texts";
import { useStoredFlag } from "./useStoredFlag";
import { STORAGE_KEYS } from "./texts";

/** The shown list's pages: unread first, then the completed and (when shown) archived sections. */
export function PageList({
  listUuid,
  sections,
  hasPages,
  showArchived,
  recent,
  narrow,
  actions,
}: {
  listUuid: string;
  sections: Sections;
  /** whether the list has any page at all, archived ones included (before the view filter) */
  hasPages: boolean;
  showArchived: boolean;
  recent: ReadonlySet<number>;
  narrow: boolean;
  actions: PageRowActions;
}) {
  const [completedOpen, setCompletedOpen] = useStoredFlag(STORAGE_KEYS.completedExpanded(listUuid), true);
  const [archivedOpen, setArchivedOpen] = useStoredFlag(STORAGE_KEYS.archivedExpanded(listUuid), true);
  const row = (page: SavedPageDto, inArchive: boolean) => (
    <PageRow key={page.id} page={page} drawnRead={page.completed || recent.has(page.id)} inArchive={inArchive} narrow={narrow} actions={actions} />
  );
  return (
    <div className="pb-4">
      {!hasPages && <p className="px-4 py-8 text-center text-sm text-muted-foreground">{TEXTS.noPages}</p>}
      {sections.unread.length > 0 && <div role="list">{sections.unread.map((p) => row(p, false))}</div>}
      {sections.completed.length > 0 && (
        <Section title={TEXTS.completed(sections.completed.length)} expanded={completedOpen} onToggle={() => setCompletedOpen(!completedOpen)}>
          {sections.completed.map((p) => row(p, false))}
        </Section>
      )}
      {showArchived && sections.archived.length > 0 && (
        <Section title={TEXTS.archived(sections.archived.length)} expanded={archivedOpen} onToggle={() => setArchivedOpen(!archivedOpen)}>
          {sections.archived.map((p) => row(p, true))}
        </Section>
      )}
    </div>
  );
}
