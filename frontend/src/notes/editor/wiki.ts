// The paste rule's wiki-text test and conversion live with the Markdown code;
// they load with the editor, since a paste must be answered at once.
export { convertWikiMarkdown, looksLikeWikiMarkdown } from "../markdown/wiki";
