// The notes editor as the rest of the interface uses it. The editor itself
// (BlockNote, Mantine and their styles) loads on first use; the helpers here
// load with their caller.
import { lazy } from "react";

export const NotesEditor = lazy(() => import("./NotesEditor"));
export type { NotesEditorProps } from "./NotesEditor";
export { blockContentJson, blockPlainText } from "./content";
export { WidgetHostContext, useWidgetHost, type WidgetHost } from "./WidgetHostContext";
