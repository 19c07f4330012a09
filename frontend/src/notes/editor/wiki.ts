// Wiki-style Markdown on the clipboard ([[Page]] links and the like). The
// recognition and the conversion come with the Markdown converter; until then
// no text counts as wiki text, so every such paste takes the editor's own path.

export function looksLikeWikiMarkdown(_text: string): boolean {
  return false;
}

export function convertWikiMarkdown(text: string): string {
  return text;
}
