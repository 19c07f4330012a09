// What a note page may hold: BlockNote's blocks without file, video and
// audio, plus the widget block and the inline page link. One schema object,
// shared by every editor of the interface.
import { BlockNoteSchema, defaultBlockSpecs, defaultInlineContentSpecs } from "@blocknote/core";
import { createReactBlockSpec, createReactInlineContentSpec } from "@blocknote/react";
import { useNotePages } from "../notePagesContext";
import { pageTitle } from "../texts";
import { WidgetView } from "../widgets/WidgetView";

export const EDITOR_TEXTS = {
  openPage: (title: string) => `Open "${title}"`,
  pageGone: "Page no longer exists",
  imageTooLarge: "Images are limited to 5 MB",
  moveToPage: "Move to page…",
  moveDialog: "Move block to page",
  movePlaceholder: "Move block to page…",
  noPages: "No pages.",
  deleteBlock: "Delete",
  colors: "Colors",
  collapse: "Collapse section",
  expand: "Expand section",
  widgetTitle: "Widget / Formula",
  widgetSubtext: "Progress bars and computed values",
  linkGroup: "Link to page",
  dateGroup: "Date",
} as const;

const widgetBlock = createReactBlockSpec(
  {
    type: "widget",
    propSchema: { source: { default: "" }, bindings: { default: "{}" } },
    content: "none",
  },
  {
    render: ({ block, editor }) => (
      <WidgetView blockId={block.id} source={block.props.source} bindings={block.props.bindings} onChange={(props) => editor.updateBlock(block, { props })} />
    ),
    toExternalHTML: ({ block }) => (
      <pre>
        <code>{block.props.source}</code>
      </pre>
    ),
  },
);

function PageLinkChip({ targetUuid, label }: { targetUuid: string; label: string }) {
  const { pages, openPage } = useNotePages();
  const target = pages.find((p) => p.uuid === targetUuid);
  if (!target) {
    return (
      <span className="notes-page-link notes-page-link-gone" title={EDITOR_TEXTS.pageGone} aria-disabled="true">
        {pageTitle(label)}
      </span>
    );
  }
  const title = pageTitle(target.title);
  return (
    <span
      className="notes-page-link"
      role="link"
      title={EDITOR_TEXTS.openPage(title)}
      onMouseDown={(e) => e.preventDefault()}
      onClick={() => openPage(target.uuid)}
    >
      {title}
    </span>
  );
}

const pageLink = createReactInlineContentSpec(
  {
    type: "pageLink",
    propSchema: { targetUuid: { default: "" }, label: { default: "" } },
    content: "none",
  },
  {
    render: ({ inlineContent }) => <PageLinkChip targetUuid={inlineContent.props.targetUuid} label={inlineContent.props.label} />,
    toExternalHTML: ({ inlineContent }) => <span>{pageTitle(inlineContent.props.label)}</span>,
  },
);

const { file: _file, video: _video, audio: _audio, ...keptBlocks } = defaultBlockSpecs;

export const notesSchema = BlockNoteSchema.create({
  blockSpecs: { ...keptBlocks, widget: widgetBlock() },
  inlineContentSpecs: { ...defaultInlineContentSpecs, pageLink },
});

export type NotesEditorInstance = typeof notesSchema.BlockNoteEditor;
export type NotesBlock = typeof notesSchema.Block;

/** Whether every block type in a stored block (children included) is one this schema knows. */
export function schemaKnows(block: unknown): boolean {
  if (typeof block !== "object" || block === null) return false;
  const { type, children } = block as { type?: unknown; children?: unknown };
  if (typeof type !== "string" || !(type in notesSchema.blockSpecs)) return false;
  return children === undefined || (Array.isArray(children) && children.every(schemaKnows));
}
