// Writes url_cases.tsv: what the reference WHATWG URL implementation (the npm
// package whatwg-url) answers for each input below, so the hand-written parser
// is checked against it. Run once after changing the inputs:
//   (cd /some/scratch && npm install whatwg-url)
//   NODE_PATH=/some/scratch/node_modules node generate_url_cases.js > url_cases.tsv
// Columns: input, base ("-" for none), the serialization without fragment or
// FAIL. Fields escape backslash, tab, line feed, carriage return and other
// control bytes as \\, \t, \n, \r and \xHH.
"use strict";
const { URL } = require("whatwg-url");

const B = "http://example.com/dir/page.html?q=1#frag";
const cases = [
  // absolute parsing and normalisation
  ["http://example.com"], ["HTTP://EXAMPLE.COM/A/B"], ["https://example.com:443/x"],
  ["http://example.com:80/"], ["http://example.com:8080/"], ["http://example.com:0080/"],
  ["http://example.com:65535/"], ["http://example.com:65536/"], ["http://example.com:/x"],
  ["http://example.com:8a/"], ["ws://h:80/"], ["wss://h:443/"], ["ftp://h:21/"], ["ftp://h:22/"],
  ["http://example.com/a/./b/../c"], ["http://example.com/a/%2e/b/%2E%2E/c"], ["http://example.com/a/.."],
  ["http://example.com/a/."], ["http://example.com/.%2e/x"], ["http://example.com/a//b"],
  ["http://example.com/a b"], ["http://example.com/a\"b<c>d`e{f}g^h|i"], ["http://example.com/ä/ü?ö#ß"],
  ["http://example.com/?a b\"c<d>e'f#g h"], ["sc://h/?a'b"], ["http://example.com/#a b\"<>`"],
  ["http://example.com/a%zzb"], ["http://example.com\\a\\b"], ["http:\\\\example.com\\x"],
  ["  http://example.com/x  "], ["\u0001http://example.com/\u001f"], ["ht\ttp://exa\nmple.com/p\rath"],
  ["http://user:pass@example.com/"], ["http://user@example.com/"], ["http://:pass@example.com/"],
  ["http://us er:pa:ss@example.com/"], ["http://a@b@example.com/"], ["http://@example.com/"],
  ["http://user:@example.com/"], ["http://ex ample.com/"], ["http://exa<mple.com/"], ["http://exa%mple.com/"],
  ["http://exa%41mple.com/"], ["http://exa%00mple.com/"], ["http://%ff.com/"], ["http://a^b.com/"],
  ["http://a|b.com/"], ["http:///example.com/x"], ["http:example.com/x"], ["http://"], ["http:"],
  ["http://example.com?x"], ["http://example.com#x"], ["http://EXAMPLE.com./x"], ["http://a..b/"],
  ["http://faß.de/"], ["http://Bücher.example/"], ["http://ＥＸＡＭＰＬＥ．com/"], ["http://a。b/"],
  ["http://xn--nxasmq6b.com/"], ["http://XN--NXASMQ6B.com/"], ["http://xn--abc.com/"], ["http://xn--.com/"],
  ["http://ex\u00adample.com/"], ["http://a\u0085b/"], ["http://a\ue000b/"], ["http://a\u200db/"],
  ["http://a\u2003b/"], ["http://xn--zca.de/"], ["http://xn--ZCA.de/"], ["http://\u0628\u200c/"], ["http://\u00ad/"], ["http://例え.テスト/"],
  ["http://ΣΊΣΥΦΟΣ.gr/"], ["http://σίσυφος.gr/"], ["http://ΑΣ.ΑΣ/"],
  // IPv4 and IPv6
  ["http://192.168.0.1/"], ["http://0x7f.1/"], ["http://0177.0.0.1/"], ["http://2130706433/"],
  ["http://4294967295/"], ["http://4294967296/"], ["http://1.2.3.4.5/"], ["http://1.2.3.4./"],
  ["http://1.2.3.09/"], ["http://1.2.3.0x/"], ["http://a.b.c.0x/"], ["http://1.256/"], ["http://256.1.1.1/"],
  ["http://1.2.3/"], ["http://0x100000000/"], ["http://999999999999999999999/"], ["http://foo.1e1/"],
  ["http://foo.09/"], ["http://[::1]/"], ["http://[0:0:0:0:0:0:0:1]/"], ["http://[1:0:0:2:0:0:0:3]/"],
  ["http://[1:0:0:0:2:0:0:3]/"], ["http://[ABCD::]/"], ["http://[::ffff:1.2.3.4]/"], ["http://[::1.2.3.4]/"],
  ["http://[1::2::3]/"], ["http://[1:2:3:4:5:6:7:8:9]/"], ["http://[1:2:3:4:5:6:7]/"], ["http://[::1]:8080/"],
  ["http://[::1/"], ["http://[:1]/"], ["http://[1:2:3:4:5:6:1.2.3.4]/"], ["http://[::1.2.3]/"],
  ["http://[::01.2.3.4]/"], ["http://[::256.2.3.4]/"], ["http://[12345::]/"], ["http://[0:0::0:0:1]/"],
  // other schemes, opaque paths and hosts
  ["mailto:someone@example.com"], ["data:text/plain,a b"], ["sc:a b ?x"], ["sc:a b #x"], ["sc:a b"],
  ["javascript:alert(1)"], ["about:blank"], ["sc://Host/Path"], ["sc://h%41st/"], ["sc://h st/"],
  ["sc://h\u00e4st/"], ["sc:///path"], ["sc://@/x"], ["sc://:1/x"], ["sc:/a/../b"], ["sc://h/a/../../b"],
  ["web+demo:/.//x"], ["sc:/.//x"], ["a1+-.b:c"], ["1a:b"], ["cid:part1@example"], ["CID:part1@example"],
  ["file:///C:/x/../y"], ["file:///c|/x"], ["file://localhost/x"], ["file://LOCALHOST/x"], ["file://host/x"],
  ["file:x"], ["file:/x/../../y"], ["file://C:/x"], ["file:///C:/../x"], ["file:"], ["file://h:1/"],
  // relative references
  ["page2.html", B], ["./page2.html", B], ["../up.css", B], ["../../../../top", B], ["/root.css", B],
  ["//other.com/x", B], ["//other.com", B], ["?only=query", B], ["#frag2", B], ["", B], ["  ", B],
  ["img/a b.png", B], ["img/a.png?x=1&amp;y=2", B], ["\\back\\slash", B], ["https:same-scheme", B],
  ["http:same-scheme", B], ["http:/abs-path", B], ["http:", B], ["mailto:x", B], ["ä.png", B],
  ["..", B], [".", B], ["a/..", B], ["%2e%2E/x", B], ["g;x=1/../y", B], ["./g:h", B], ["g:h", B],
  ["x", "http://example.com"], ["x", "sc:opaque"], ["#f", "sc:opaque"], ["?q", "sc:opaque"],
  ["x", "sc://h/a/b"], ["../x", "sc://h/a/b"], ["//h2/x", "sc://h/a/b"], ["x", "file:///C:/dir/f"],
  ["/x", "file:///C:/dir/f"], ["//srv/x", "file:///C:/dir/f"], ["D:/x", "file:///C:/dir/f"],
  ["..", "file:///C:/"], ["x", "file://host/dir/f"], ["?q", "file:///d/f?old"],
];

const esc = (s) => s.replace(/[\\\x00-\x1f\x7f]/g, (c) => {
  if (c === "\\") return "\\\\";
  if (c === "\t") return "\\t";
  if (c === "\n") return "\\n";
  if (c === "\r") return "\\r";
  return "\\x" + c.charCodeAt(0).toString(16).padStart(2, "0");
});

const lines = ["# input\tbase\texpected (whatwg-url " + require("whatwg-url/package.json").version + ")"];
for (const [input, base] of cases) {
  let expected;
  try {
    const u = base === undefined ? new URL(input) : new URL(input, base);
    u.hash = "";
    expected = u.href;
  } catch (e) {
    expected = "FAIL";
  }
  lines.push([esc(input), base === undefined ? "-" : esc(base), esc(expected)].join("\t"));
}
process.stdout.write(lines.join("\n") + "\n");
