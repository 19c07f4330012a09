// Markdown for the notes: the export of a page tree and the import of files.
// The converters (and BlockNote with them) load only when first used.
export { exportPageTree, importMarkdownFile } from "./load";
export { ImportMarkdownButton } from "./ImportMarkdownButton";
