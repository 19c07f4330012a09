import { Settings2, Table2 } from "lucide-react";
import { useMemo, useState } from "react";
import type { CalyraClient } from "../../client/client";
import type { NoteDbTableDto, NoteDbViewDto, NotePageDto } from "../../client/types";
import { confirmBox } from "../../services/dialogs";
import type { DbSelection } from "../storedState";
import { defaultChanges, defaultView, litTab, resolveContent, selectionForView } from "./content";
import { Dashboard } from "../dashboards/Dashboard";
import { primaryClass } from "./DbDialog";
import { ManagePanel, type ManageActions } from "./ManagePanel";
import { NameDialog } from "./NameDialog";
import { TableGrid } from "./TableGrid";
import { DB_TEXTS, tableName, viewName } from "./texts";
import { useDatabaseLists } from "./useDatabaseLists";
import { ViewDialog } from "./ViewDialog";

const quiet = (call: Promise<unknown>) => void call.catch(() => {});

type OpenDialog =
  | { kind: "newTable" }
  | { kind: "renameTable"; table: NoteDbTableDto }
  | { kind: "newView" }
  | { kind: "renameView"; view: NoteDbViewDto }
  | null;

const tabClass = (lit: boolean) =>
  `inline-flex shrink-0 items-center gap-1.5 rounded-md px-2.5 py-1 text-sm whitespace-nowrap focus-visible:outline-2 focus-visible:outline-ring ${
    lit ? "bg-accent font-medium text-foreground" : "text-muted-foreground hover:bg-accent/60 hover:text-foreground"
  }`;

/** A database page's body: its view and table tabs, the content chosen, and the management panel. */
export function DatabaseView({
  client,
  page,
  selection,
  onSelect,
}: {
  client: CalyraClient;
  page: NotePageDto;
  selection: DbSelection | null;
  onSelect: (selection: DbSelection | null) => void;
}) {
  const { tables, views } = useDatabaseLists(client, page.uuid);
  const [managing, setManaging] = useState(false);
  const [dialog, setDialog] = useState<OpenDialog>(null);
  const content = useMemo(() => resolveContent(views, tables, selection), [views, tables, selection]);
  const lit = managing ? null : litTab(content);
  const defaultUuid = defaultView(views)?.uuid ?? null;

  const makeDefault = async (view: NoteDbViewDto) => {
    // one after the other, so the flags never end with two defaults from a race
    for (const change of defaultChanges(views, view.uuid)) {
      await client.updateNoteDbView(change.uuid, { isDefault: change.isDefault }).catch(() => {});
    }
  };

  const actions: ManageActions = {
    newView: () => setDialog({ kind: "newView" }),
    makeDefault: (view) => void makeDefault(view),
    flipView: (view) => quiet(client.updateNoteDbView(view.uuid, { visible: !view.visible })),
    renameView: (view) => setDialog({ kind: "renameView", view }),
    deleteView: async (view) => {
      if (await confirmBox(DB_TEXTS.deleteViewQuestion(viewName(view.name)))) quiet(client.deleteNoteDbView(view.uuid));
    },
    newTable: () => setDialog({ kind: "newTable" }),
    flipTable: (table) => quiet(client.updateNoteDbTable(table.uuid, { visible: !table.visible })),
    renameTable: (table) => setDialog({ kind: "renameTable", table }),
    deleteTable: async (table) => {
      if (await confirmBox(DB_TEXTS.deleteTableQuestion(tableName(table.name)))) quiet(client.deleteNoteDbTable(table.uuid));
    },
  };

  const closeDialog = () => setDialog(null);
  const dialogs = (() => {
    switch (dialog?.kind) {
      case "newTable":
        return (
          <NameDialog
            title={DB_TEXTS.newTable}
            submitLabel={DB_TEXTS.addTable}
            onClose={closeDialog}
            onSubmit={(name) => {
              closeDialog();
              client.addNoteDbTable(page.uuid, name).then(
                (uuid) => {
                  setManaging(false);
                  onSelect({ kind: "table", uuid });
                },
                () => {},
              );
            }}
          />
        );
      case "renameTable":
        return (
          <NameDialog
            title={DB_TEXTS.renameTable}
            submitLabel={DB_TEXTS.save}
            initial={dialog.table.name}
            onClose={closeDialog}
            onSubmit={(name) => {
              closeDialog();
              quiet(client.updateNoteDbTable(dialog.table.uuid, { name }));
            }}
          />
        );
      case "renameView":
        return (
          <NameDialog
            title={DB_TEXTS.renameView}
            submitLabel={DB_TEXTS.save}
            initial={dialog.view.name}
            onClose={closeDialog}
            onSubmit={(name) => {
              closeDialog();
              quiet(client.updateNoteDbView(dialog.view.uuid, { name }));
            }}
          />
        );
      case "newView":
        return (
          <ViewDialog
            tables={tables}
            onClose={closeDialog}
            onSubmit={(view) => {
              closeDialog();
              client.addNoteDbView(page.uuid, view.name, view.viewType, view.config).then(
                (uuid) => {
                  setManaging(false);
                  onSelect({ kind: "view", uuid });
                },
                () => {},
              );
            }}
          />
        );
      default:
        return null;
    }
  })();

  const body = (() => {
    if (managing) return <ManagePanel views={views} tables={tables} defaultUuid={defaultUuid} actions={actions} />;
    switch (content.kind) {
      case "empty":
        return (
          <div className="flex justify-center py-12">
            <button type="button" className={primaryClass} onClick={() => setDialog({ kind: "newTable" })}>
              {DB_TEXTS.addFirstTable}
            </button>
          </div>
        );
      case "dashboard":
        return <Dashboard key={content.view.uuid} client={client} view={content.view} tables={tables} />;
      case "view":
        return content.table ? (
          <TableGrid key={`${content.view.uuid}:${content.table.uuid}`} client={client} table={content.table} columns={content.columns} sort={content.sort} />
        ) : (
          <p className="py-12 text-center text-sm text-muted-foreground">{DB_TEXTS.viewWithoutTable}</p>
        );
      case "table":
        return <TableGrid key={content.table.uuid} client={client} table={content.table} />;
    }
  })();

  return (
    <div data-database={page.uuid} className="space-y-4">
      <div role="toolbar" aria-label={DB_TEXTS.tabs} className="flex items-center gap-1 border-b pb-2">
        <div className="flex min-w-0 flex-1 items-center gap-1 overflow-x-auto">
          {views
            .filter((v) => v.visible)
            .map((view) => (
              <button
                key={view.uuid}
                type="button"
                aria-pressed={lit?.kind === "view" && lit.uuid === view.uuid}
                className={tabClass(lit?.kind === "view" && lit.uuid === view.uuid)}
                onClick={() => {
                  setManaging(false);
                  onSelect(selectionForView(views, selection, view.uuid));
                }}
              >
                {viewName(view.name)}
              </button>
            ))}
          {tables
            .filter((t) => t.visible)
            .map((table) => (
              <button
                key={table.uuid}
                type="button"
                aria-pressed={lit?.kind === "table" && lit.uuid === table.uuid}
                className={tabClass(lit?.kind === "table" && lit.uuid === table.uuid)}
                onClick={() => {
                  setManaging(false);
                  onSelect({ kind: "table", uuid: table.uuid });
                }}
              >
                <Table2 aria-hidden className="size-3.5" />
                {tableName(table.name)}
              </button>
            ))}
        </div>
        <button
          type="button"
          aria-pressed={managing}
          aria-label={DB_TEXTS.manageTooltip}
          title={DB_TEXTS.manageTooltip}
          className={tabClass(managing)}
          onClick={() => setManaging((open) => !open)}
        >
          <Settings2 aria-hidden className="size-3.5" />
          {DB_TEXTS.manage}
        </button>
      </div>
      {body}
      {dialogs}
    </div>
  );
}
