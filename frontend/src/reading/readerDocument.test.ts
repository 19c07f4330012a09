import { describe, expect, it } from "vitest";
import { READER_POLICY, readerDocument } from "./readerDocument";

// How a browser's parser reads the document the reader's frame shows.
function parsed(html: string) {
  const doc = new DOMParser().parseFromString(readerDocument(html), "text/html");
  const first = doc.head.firstElementChild;
  return {
    mode: doc.compatMode,
    policyFirstInHead: first?.getAttribute("http-equiv") === "Content-Security-Policy" && first.getAttribute("content") === READER_POLICY,
    policies: doc.querySelectorAll('meta[http-equiv="Content-Security-Policy"]').length,
  };
}

describe("the reader's frame document", () => {
  // The page keeps the mode its own text gives it, and the policy is the
  // head's first element, ahead of anything that could fetch.
  it.each([
    ["an HTML5 doctype", "<!DOCTYPE html><html><head><title>t</title></head><body><img src=x></body></html>", "CSS1Compat"],
    ["no doctype", "<html><head><title>t</title></head><body><img src=x></body></html>", "BackCompat"],
    ["no doctype, no html or head tag", "<img src=x><p>text", "BackCompat"],
    ["an XHTML doctype", '<!DOCTYPE html PUBLIC "-//W3C//DTD XHTML 1.0 Strict//EN" "http://www.w3.org/TR/xhtml1/DTD/xhtml1-strict.dtd"><html><head></head></html>', "CSS1Compat"],
    ["white space, a comment and a processing instruction before the doctype", '\n <!-- saved --><?xml version="1.0"?>\r\n<!doctype html><p>t', "CSS1Compat"],
    ["a byte order mark before the doctype", "\uFEFF<!DOCTYPE html><p>t", "CSS1Compat"],
    ["the converted page's charset tag before the doctype", '<meta charset="utf-8"><!DOCTYPE html><p>t', "BackCompat"],
    ["an element before the doctype", "<img src=x><!DOCTYPE html>", "BackCompat"],
  ])("%s", (_, html, mode) => {
    expect(parsed(html)).toEqual({ mode, policyFirstInHead: true, policies: 1 });
  });

  // A comment the tokenizer closes early ("<!-->") must not carry the
  // policy past the element after it.
  it("never puts the policy after an element that an early-closed comment let through", () => {
    for (const html of ["<!--><img src=x> --><!DOCTYPE html>", "<!---><img src=x> --><!DOCTYPE html>"]) {
      const doc = new DOMParser().parseFromString(readerDocument(html), "text/html");
      expect(doc.head.firstElementChild?.getAttribute("content")).toBe(READER_POLICY);
    }
  });
});
