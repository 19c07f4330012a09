import { describe, expect, it } from "vitest";
import { displayTitle, faviconCandidates, hostLabel, openableUrl } from "./pageTitle";

describe("displayTitle", () => {
  it.each([
    ["a title equal to the address: the last segment in words", "https://x.com/blog/my_great-post.html", "https://x.com/blog/my_great-post.html", "my great post"],
    ["index.html: the segment before it", "https://x.com/docs/index.html", "https://x.com/docs/index.html", "docs"],
    ["only digits: the host less www", "https://www.example.com/2024/05/", "https://www.example.com/2024/05/", "example.com"],
    ["a plain word that looks like a file name stays", "https://x.com/a/b.txt", "report.txt", "report.txt"],
    ["an empty title", "https://x.com/Notes+on%20Rust.md", "  ", "Notes on Rust"],
    ["the address in another case", "https://x.com/the-post", "HTTPS://X.COM/THE-POST", "the post"],
    ["a title that is some other address", "https://x.com/home/", "https://elsewhere.org/", "x.com"],
    ["a broken escape keeps the segment", "https://x.com/100%25-%zz", "", "100%25 %zz"],
    ["no host name: the address", "mailto:someone@example.com", "", "someone@example.com"],
    ["an unparsable address with a title: the title", "not a url", "not a url", "not a url"],
    ["an unparsable address without a title: the address", "not a url", "", "not a url"],
    ["a real title is kept as it is", "https://x.com/p", "  Spaced title ", "  Spaced title "],
  ])("%s", (_, url, title, expected) => {
    expect(displayTitle({ url, title })).toBe(expected);
  });
});

describe("hostLabel", () => {
  it.each([
    ["www is dropped", "https://www.example.com/x", "example.com"],
    ["other labels stay", "https://blog.example.com/x", "blog.example.com"],
    ["unparsable", "example.com/x", null],
  ])("%s", (_, url, expected) => {
    expect(hostLabel(url)).toBe(expected);
  });
});

describe("faviconCandidates", () => {
  it.each([
    ["own icon, then the site's", "https://x.com/i.png", "https://x.com/a", ["https://x.com/i.png", "https://x.com/favicon.ico"]],
    ["no own icon", null, "https://x.com/a", ["https://x.com/favicon.ico"]],
    ["the same address once", "https://x.com/favicon.ico", "https://x.com/a", ["https://x.com/favicon.ico"]],
    ["an unparsable address", "", "nope", []],
    ["a local file is never loaded", "file:///etc/icon.png", "file:///tmp/a.html", []],
  ])("%s", (_, favicon, url, expected) => {
    expect(faviconCandidates({ favicon, url })).toEqual(expected);
  });
});

describe("openableUrl", () => {
  it.each([
    ["https as it is", "https://example.com/a?b=1", "https://example.com/a?b=1"],
    ["http as it is", "http://example.com", "http://example.com"],
    ["no scheme: https", "example.com", "https://example.com"],
    ["no scheme with a path", "example.com/post", "https://example.com/post"],
    ["host and port", "localhost:8080/x", "https://localhost:8080/x"],
    ["a local file", "file:///etc/passwd", null],
    ["script", "javascript:alert(1)", null],
    ["a custom scheme", "steam://run/1", null],
    ["a bare path", "/etc/passwd", null],
    ["a home path", "~/notes.txt", null],
    ["text with spaces", "hello world", null],
    ["empty", "  ", null],
  ])("%s", (_, text, expected) => {
    expect(openableUrl(text)).toBe(expected);
  });
});
