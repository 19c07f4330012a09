// The document the offline reader's frame shows: the converted saved page
// behind a policy of its own.

/**
 * What a saved page may load in the reader: only what its archive carried,
 * which the conversion inlined as data: URIs (and blob: URIs, which only a
 * script of the page's own could make, and none runs). Nothing from the
 * network: a saved article's tracking pixel or web font must not learn that
 * it is being read. No scripts, frames, plug-ins, forms or <base> either.
 */
export const READER_POLICY =
  "default-src 'none'; img-src data: blob:; media-src data: blob:; font-src data: blob:; " +
  "style-src data: blob: 'unsafe-inline'; form-action 'none'; base-uri 'none'";

const POLICY_TAG = `<meta http-equiv="Content-Security-Policy" content="${READER_POLICY}">`;

// What a browser reads before the first element without leaving the
// document's start: white space, comments, processing instructions and the
// doctype. Each form ends where the HTML tokenizer ends it (a comment at its
// first ">", which must close "-->"; the others at their first ">"), so the
// policy never lands after an element the browser has already seen.
const LEAD = /^(?:[\t\n\f\r ]+|<!--(?!-?>)[^>]*-->|<\?[^>]*>)*<!doctype[^>]*>/i;

/**
 * The page with the reader's policy as the first element of its head: right
 * after its doctype, so that the page keeps the layout mode its doctype (or
 * the lack of one) gives it, else at its very start. A policy given in a meta
 * element holds for everything after it and only from within the head; as
 * the first element of the document the tag always opens the head.
 */
export function readerDocument(html: string): string {
  // A byte order mark only counts as one at the very start; the frame's
  // document is UTF-8 by its type.
  const text = html.startsWith("\uFEFF") ? html.slice(1) : html;
  const lead = LEAD.exec(text);
  const at = lead ? lead[0].length : 0;
  return text.slice(0, at) + POLICY_TAG + text.slice(at);
}
