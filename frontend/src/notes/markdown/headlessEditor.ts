// One block editor that is never shown, made with the notes schema on first
// use: it does every Markdown conversion, in both directions.
import { BlockNoteEditor } from "@blocknote/core";
import { notesSchema, type NotesEditorInstance } from "../editor/schema";

let editor: NotesEditorInstance | null = null;

export function headlessEditor(): NotesEditorInstance {
  editor ??= BlockNoteEditor.create({ schema: notesSchema }) as unknown as NotesEditorInstance;
  return editor;
}
