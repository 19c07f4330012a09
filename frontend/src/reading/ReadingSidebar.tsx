import { useState, type MouseEvent, type ReactNode } from "react";
import { DocsLink } from "../client/links";
import type { CountsById, ReadingListDto } from "../client/types";
import { VaultSection, type VaultMembership } from "../services/vaults";
import { ListEntry } from "./ListEntry";
import { DOCS_SLUG, TEXTS } from "./texts";

export interface SidebarProps {
  /** lists in no vault of this module, already filtered by the view filter */
  lists: readonly ReadingListDto[];
  vaulted: readonly ReadingListDto[];
  /** vaulted lists the view filter lets through; none means all */
  vaultedVisible?: ReadonlySet<string>;
  membership: VaultMembership;
  hasAnyList: boolean;
  counts: CountsById;
  activeUuid: string | null;
  editingId: number | null;
  onSelect(list: ReadingListDto): void;
  onMenu(event: MouseEvent, list: ReadingListDto): void;
  onRename(list: ReadingListDto, name: string): void;
  onEndEdit(): void;
  onAdd(name: string): void;
}

/** The rail's reading lists with their unread counts, the vault section and the new-list field. */
export function ReadingSidebar(props: SidebarProps) {
  const { lists, vaulted, vaultedVisible, membership, hasAnyList, counts, activeUuid } = props;
  const entry = (list: ReadingListDto, acceptsDrop: boolean): ReactNode => (
    <ListEntry
      key={list.uuid}
      list={list}
      count={counts[String(list.id)] ?? 0}
      active={list.uuid === activeUuid}
      editing={props.editingId === list.id}
      acceptsDrop={acceptsDrop && list.uuid !== activeUuid}
      onSelect={() => props.onSelect(list)}
      onMenu={(e) => props.onMenu(e, list)}
      onRename={(name) => props.onRename(list, name)}
      onEndEdit={props.onEndEdit}
    />
  );
  return (
    <div className="flex h-full flex-col">
      <nav aria-label={TEXTS.listsLabel} className="flex min-h-0 flex-1 flex-col gap-0.5 overflow-auto px-2 py-2">
        <h2 className="px-2 pb-1 text-xs font-semibold uppercase tracking-wide text-muted-foreground">{TEXTS.listsLabel}</h2>
        {!hasAnyList && (
          <p className="px-2 py-1 text-sm text-muted-foreground">
            {TEXTS.noLists}
            <DocsLink slug={DOCS_SLUG} className="text-primary hover:underline" />
          </p>
        )}
        {lists.map((list) => entry(list, true))}
        <VaultSection
          moduleId="reading"
          vaults={membership.vaults}
          members={membership.members}
          containers={vaulted}
          visible={vaultedVisible}
          renderContainer={(list) => entry(list, false)}
        />
      </nav>
      <NewListField onAdd={props.onAdd} />
    </div>
  );
}

function NewListField({ onAdd }: { onAdd(name: string): void }) {
  const [value, setValue] = useState("");
  return (
    <form
      className="border-t p-2"
      onSubmit={(e) => {
        e.preventDefault();
        const name = value.trim();
        if (name === "") return;
        onAdd(name);
        setValue("");
      }}
    >
      <input
        aria-label={TEXTS.newList}
        placeholder={TEXTS.newList}
        value={value}
        onChange={(e) => setValue(e.target.value)}
        className="w-full rounded-md border bg-background px-2 py-1.5 text-sm outline-none focus-visible:ring-2 focus-visible:ring-ring"
      />
    </form>
  );
}
