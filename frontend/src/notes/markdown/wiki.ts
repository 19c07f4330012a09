// Wiki-style Markdown (front matter, [[links]], ==highlights==, callouts,
// %%comments%%) as other note tools write it, turned into the plain Markdown
// the block editor reads. Code fences are left exactly as they are.

const FRONT_MATTER = /^---\r?\n(?:[\s\S]*?\r?\n)?---(?:\r?\n|$)/;
const WIKI_LINK = /!?\[\[[^\]]+\]\]/;
const HIGHLIGHT = /==(\S(?:[^=\r\n]*\S)?)==/;
const CALLOUT = /^[ \t]*>[ \t]*\[!\w/m;
const COMMENT = /%%[\s\S]*?%%/;
const FENCE = /^\s*(?:```|~~~)/;

/** Whether the text carries any of the wiki-style forms. */
export function looksLikeWikiMarkdown(text: string): boolean {
  return [FRONT_MATTER, WIKI_LINK, HIGHLIGHT, CALLOUT, COMMENT].some((form) => form.test(text));
}

const capitalised = (word: string): string => word.charAt(0).toUpperCase() + word.slice(1).toLowerCase();

/** One run of lines outside code fences, rewritten as a whole (a comment may span lines). */
function rewriteRun(text: string): string {
  return text
    .replace(/%%[\s\S]*?%%/g, "")
    .replace(/!\[\[([^|\]]+)(?:\|[^\]]*)?\]\]/g, "$1")
    .replace(/\[\[[^|\]]*\|([^\]]*)\]\]/g, "$1")
    .replace(/\[\[([^\]]+)\]\]/g, "$1")
    .replace(new RegExp(HIGHLIGHT.source, "g"), "**$1**")
    .replace(/^([ \t]*)> *\[!([\w-]+)\][+-]?[ \t]*(.*)$/gm, (_all, indent: string, type: string, title: string) => {
      return `${indent}> **${title.trim() || capitalised(type)}**`;
    });
}

/** The text as plain Markdown: front matter dropped, wiki forms rewritten outside code fences. */
export function convertWikiMarkdown(text: string): string {
  const lines = text.replace(FRONT_MATTER, "").split("\n");
  const out: string[] = [];
  let run: string[] = [];
  let fenced = false;
  const flush = () => {
    if (run.length > 0) out.push(rewriteRun(run.join("\n")));
    run = [];
  };
  for (const line of lines) {
    if (FENCE.test(line)) {
      if (!fenced) flush();
      fenced = !fenced;
      out.push(line);
    } else if (fenced) {
      out.push(line);
    } else {
      run.push(line);
    }
  }
  flush();
  return out.join("\n");
}
