import { describe, expect, it } from "vitest";
import { convertWikiMarkdown, looksLikeWikiMarkdown } from "./wiki";

describe("looksLikeWikiMarkdown", () => {
  it.each([
    ["---\ntitle: x\n---\nbody", true],
    ["---\r\ntitle: x\r\n---\r\nbody", true],
    ["---\ntags: a\n---", true],
    ["see [[Page]] here", true],
    ["![[picture.png]]", true],
    ["a ==marked== word", true],
    ["> [!note] Title", true],
    ["  >   [!warning]", true],
    ["text %% hidden %% text", true],
    ["one %% across\nlines %% two", true],
    ["a == x == b", false],
    ["a ==x\ny== b", false],
    ["plain text with *emphasis* and [a link](https://example.com)", false],
    ["[[]]", false],
    ["intro\n---\nnot front matter\n---\n", false],
    ["> [! not a callout", false],
  ])("%j → %s", (text, expected) => {
    expect(looksLikeWikiMarkdown(text)).toBe(expected);
  });
});

describe("convertWikiMarkdown", () => {
  it.each([
    ["see [[Target|alias]] now", "see alias now"],
    ["see [[Target]] now", "see Target now"],
    ["![[image.png|300]] and ![[doc]]", "image.png and doc"],
    ["a ==hi there== b", "a **hi there** b"],
    ["> [!note] My title ", "> **My title**"],
    ["> [!WARNING]", "> **Warning**"],
    ["  > [!tip]+ Open", "  > **Open**"],
    ["> [!my-type]-", "> **My-type**"],
    ["a %% one\ntwo %% b", "a  b"],
    ["---\ntitle: x\n---\n# Head", "# Head"],
    ["---\r\ntitle: x\r\n---\r\n# Head", "# Head"],
    ["```\n[[x]] ==y== %%z%%\n```\n[[w]]", "```\n[[x]] ==y== %%z%%\n```\nw"],
    ["~~~js\n[[x]] ==y== %%z%%\n~~~\n==v==", "~~~js\n[[x]] ==y== %%z%%\n~~~\n**v**"],
    ["intro\n---\nkept\n---", "intro\n---\nkept\n---"],
  ])("%j → %j", (text, expected) => {
    expect(convertWikiMarkdown(text)).toBe(expected);
  });

  it("does not carry a comment across a fence", () => {
    expect(convertWikiMarkdown("a %% open\n```\n%% inside\n```\nb %% c")).toBe("a %% open\n```\n%% inside\n```\nb %% c");
  });
});
