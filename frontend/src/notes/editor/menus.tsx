// The editor's menus: the toolbar over selected text, "/" for block types
// and the widget, "[" for a link to another page, "@" for a date, and the
// drag handle's block menu.
import { SideMenuExtension, filterSuggestionItems } from "@blocknote/core/extensions";
import {
  BlockColorsItem,
  DesktopFormattingToolbarController,
  DragHandleMenu,
  FormattingToolbarController,
  RemoveBlockItem,
  SideMenu,
  SideMenuController,
  SuggestionMenuController,
  getDefaultReactSlashMenuItems,
  useBlockNoteEditor,
  useComponentsContext,
  useExtensionState,
  type DefaultReactSuggestionItem,
  type SideMenuProps,
} from "@blocknote/react";
import { createContext, useContext, useState } from "react";
import { Blocks, CalendarDays, FileText } from "lucide-react";
import type { NotePageDto } from "../../client/types";
import { pageTitle } from "../texts";
import { markNewWidget } from "../widgets/newWidgets";
import { dateItems, isDateInProgress } from "./dates";
import { EDITOR_TEXTS, type NotesBlock, type NotesEditorInstance } from "./schema";

function widgetItem(editor: NotesEditorInstance): DefaultReactSuggestionItem {
  return {
    title: EDITOR_TEXTS.widgetTitle,
    subtext: EDITOR_TEXTS.widgetSubtext,
    group: "Other",
    aliases: ["widget", "formula", "progress"],
    icon: <Blocks size={18} />,
    onItemClick: () => {
      const current = editor.getTextCursorPosition().block;
      // a node selection would swallow what the user types next: the widget's source editor takes the focus
      const id = crypto.randomUUID();
      markNewWidget(id);
      const [widget] = editor.insertBlocks([{ id, type: "widget" }], current, "after");
      const empty = current.type === "paragraph" && Array.isArray(current.content) && current.content.length === 0;
      if (empty) editor.removeBlocks([current]);
      try {
        editor.setTextCursorPosition(widget, "start");
      } catch {
        // a block without inline content may not take a text cursor; it is selected by its view instead
      }
    },
  };
}

function pageLinkItems(editor: NotesEditorInstance, pages: readonly NotePageDto[], currentUuid: string): DefaultReactSuggestionItem[] {
  return pages
    .filter((page) => page.uuid !== currentUuid)
    .map((page) => {
      const title = pageTitle(page.title);
      return {
        title,
        group: EDITOR_TEXTS.linkGroup,
        icon: page.icon ? <span aria-hidden>{page.icon}</span> : <FileText size={18} />,
        onItemClick: () => editor.insertInlineContent([{ type: "pageLink", props: { targetUuid: page.uuid, label: title } }, " "]),
      };
    });
}

/** A touch screen, tested as BlockNote's own controller tests it to choose its mobile toolbar. */
const touchScreen = (): boolean => navigator.maxTouchPoints > 0 && typeof window.matchMedia === "function" && window.matchMedia("(pointer: coarse)").matches;

/**
 * The toolbar over selected text. BlockNote's controller mounts a watch of
 * the visual viewport for its mobile toolbar on every device, which writes
 * style values on the document's root and so makes the browser restyle each
 * block of the page, three times on mount: seconds on a long page. Off touch
 * screens, where that toolbar never shows, the desktop controller is used
 * alone.
 */
function SelectionToolbar() {
  const [touch] = useState(touchScreen);
  return touch ? <FormattingToolbarController /> : <DesktopFormattingToolbarController />;
}

function dateMenuItems(editor: NotesEditorInstance, query: string): DefaultReactSuggestionItem[] {
  return dateItems(new Date(), query).map((item) => ({
    title: item.title,
    subtext: `@${item.date}`,
    aliases: item.aliases,
    group: EDITOR_TEXTS.dateGroup,
    icon: <CalendarDays size={18} />,
    onItemClick: () => editor.insertInlineContent(`@${item.date} `),
  }));
}

export function EditorMenus({
  editor,
  pages,
  pageUuid,
  onMoveBlock,
}: {
  editor: NotesEditorInstance;
  pages: readonly NotePageDto[];
  pageUuid: string;
  onMoveBlock: (block: NotesBlock) => void;
}) {
  return (
    <>
      <SelectionToolbar />
      <SuggestionMenuController
        triggerCharacter="/"
        getItems={async (query) => filterSuggestionItems([...getDefaultReactSlashMenuItems(editor), widgetItem(editor)], query)}
      />
      <SuggestionMenuController triggerCharacter="[" getItems={async (query) => filterSuggestionItems(pageLinkItems(editor, pages, pageUuid), query)} />
      <SuggestionMenuController
        triggerCharacter="@"
        getItems={async (query) => {
          const items = dateMenuItems(editor, query);
          return isDateInProgress(query) ? items : filterSuggestionItems(items, query);
        }}
      />
      <MoveBlockContext.Provider value={onMoveBlock}>
        <SideMenuController sideMenu={NotesSideMenu} />
      </MoveBlockContext.Provider>
    </>
  );
}

// the side menu's components keep their identity across renders, so an open menu stays open
const MoveBlockContext = createContext<(block: NotesBlock) => void>(() => {});

function NotesSideMenu(props: SideMenuProps) {
  return <SideMenu {...props} dragHandleMenu={NotesDragHandleMenu} />;
}

function NotesDragHandleMenu() {
  return (
    <DragHandleMenu>
      <RemoveBlockItem>{EDITOR_TEXTS.deleteBlock}</RemoveBlockItem>
      <BlockColorsItem>{EDITOR_TEXTS.colors}</BlockColorsItem>
      <MoveToPageItem />
    </DragHandleMenu>
  );
}

function MoveToPageItem() {
  const onMove = useContext(MoveBlockContext);
  const Components = useComponentsContext()!;
  const editor = useBlockNoteEditor();
  const block = useExtensionState(SideMenuExtension, { editor, selector: (state) => state?.block });
  if (block === undefined) return null;
  return (
    <Components.Generic.Menu.Item className="bn-menu-item" onClick={() => onMove(block as NotesBlock)}>
      {EDITOR_TEXTS.moveToPage}
    </Components.Generic.Menu.Item>
  );
}
