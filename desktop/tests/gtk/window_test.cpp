// The window "main" in process: its page's call channel, the checks on who
// calls, events from worker threads, and what survives a restart.
#include <gtest/gtest.h>

#include <httplib.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>

#include <sys/wait.h>

#include "gtk/support/window_fixture.h"

namespace app_lib::gtk::testing {
namespace {

using nlohmann::json;

class WindowTest : public ::testing::Test {
 protected:
  TestWindow page;
};

TEST_F(WindowTest, PageHasTheBridgeAndTheSetupHookRanBeforeAnyCall) {
  auto result = page.run(R"(
    const ipc = window.__QIRO_IPC__;
    return {type: typeof ipc.invoke, os: ipc.os, origin: location.protocol + "//" + location.host,
            echoed: await ipc.invoke("echo", {a: 1, text: "Qirō"})};)");
  EXPECT_EQ(result["ok"]["type"], "function") << result.dump();
  EXPECT_EQ(result["ok"]["os"], "linux");
  EXPECT_EQ(result["ok"]["origin"], "qiro://localhost");
  EXPECT_EQ(result["ok"]["echoed"], (json{{"a", 1}, {"text", "Qirō"}}));
  EXPECT_TRUE(page.setup_ran_first());
}

TEST_F(WindowTest, UnknownNamesAndKeysAreRejectedWithTheShellsTexts) {
  struct Case {
    std::string command, expected;
  };
  const Case cases[] = {
      {"nope", "Command nope not found"},
      {"plugin:nope|nothing", "Command plugin:nope|nothing not found"},
      {"plugin:updater|check", "Command plugin:updater|check not allowed by ACL"},
      {"plugin:window|set_size", "Command plugin:window|set_size not allowed by ACL"},
  };
  for (const auto& c : cases) {
    auto result = page.run("return await window.__QIRO_IPC__.invoke(" + json(c.command).dump() + ", {});");
    EXPECT_EQ(result["error"], c.expected) << c.command << ": " << result.dump();
  }
}

TEST_F(WindowTest, NamesReachTheDispatcherByteForByte) {
  auto result = page.run(R"(
    const names = ["add_task\u0000", "add task", "ädd/tásk%2F", "x?y#z"];
    const answers = [];
    for (const name of names)
      answers.push(await window.__QIRO_IPC__.invoke(name, {}).catch((e) => e));
    return answers;)");
  EXPECT_EQ(result["ok"][0], std::string("Command add_task") + '\0' + " not found") << result.dump();
  EXPECT_EQ(page.commands(), (std::vector<std::string>{std::string("add_task\0", 9), "add task", "ädd/tásk%2F", "x?y#z"}));
}

TEST_F(WindowTest, RawBytesAndHeadersReachTheDispatcher) {
  auto result = page.run(R"(
    const bytes = new Uint8Array([0, 1, 127, 128, 255]);
    return await window.__QIRO_IPC__.invoke("echo", bytes,
        {"x-filename": encodeURIComponent("a b/ü.txt"), "x-mime": "text/plain"});)");
  ASSERT_TRUE(result.contains("ok")) << result.dump();
  EXPECT_EQ(result["ok"]["body"], (json{0, 1, 127, 128, 255}));
  EXPECT_EQ(result["ok"]["headers"]["x-filename"], "a%20b%2F%C3%BC.txt");
  EXPECT_EQ(result["ok"]["headers"]["x-mime"], "text/plain");
  EXPECT_FALSE(result["ok"]["headers"].contains("qiro-call")) << "the channel's own headers are stripped";
  auto calls = page.calls();
  ASSERT_EQ(calls.size(), 1u);
  const auto* raw = std::get_if<shell::RawPayload>(&calls[0].payload);
  ASSERT_NE(raw, nullptr);
  EXPECT_EQ(raw->body, (std::vector<std::uint8_t>{0, 1, 127, 128, 255}));
  EXPECT_EQ(calls[0].window_label, "main");
}

TEST_F(WindowTest, AnswersFromWorkerThreadsSettleTheirOwnCalls) {
  auto result = page.run(R"(
    const ipc = window.__QIRO_IPC__;
    return await Promise.all([ipc.invoke("later"), ipc.invoke("echo", {n: 1}), ipc.invoke("later")]);)");
  EXPECT_EQ(result["ok"], (json{"done", {{"n", 1}}, "done"})) << result.dump();
}

TEST_F(WindowTest, WorkerThreadEventsReachListenersInOrderUntilUnlisten) {
  auto result = page.run(R"(
    const ipc = window.__QIRO_IPC__;
    const seen = [];
    let finished;
    const allFive = new Promise((resolve) => (finished = resolve));
    const handler = ipc.callback((message) => {
      seen.push(message);
      if (seen.length === 5) finished();
    });
    const eventId = await ipc.invoke("plugin:event|listen", {event: "tick", target: {kind: "Any"}, handler});
    await ipc.invoke("ticks");
    await allFive;
    await ipc.invoke("plugin:event|unlisten", {event: "tick", eventId});
    await ipc.invoke("ticks");
    await ipc.invoke("later");
    return {events: seen.map((m) => m.event), numbers: seen.map((m) => m.payload.n), count: seen.length};)");
  ASSERT_TRUE(result.contains("ok")) << result.dump();
  EXPECT_EQ(result["ok"]["numbers"], (json{0, 1, 2, 3, 4}));
  EXPECT_EQ(result["ok"]["events"], (json{"tick", "tick", "tick", "tick", "tick"}));
  EXPECT_EQ(result["ok"]["count"], 5) << "no event after unlisten";
}

TEST_F(WindowTest, PluginCommandsAreAnsweredByTheShell) {
  auto result = page.run(R"(
    const ipc = window.__QIRO_IPC__;
    return {
      platform: await ipc.invoke("plugin:os|platform"),
      name: await ipc.invoke("plugin:app|name"),
      version: await ipc.invoke("plugin:app|version"),
      granted: await ipc.invoke("plugin:notification|is_permission_granted"),
      requested: await Notification.requestPermission(), permission: Notification.permission,
      refusedUrl: await ipc.invoke("plugin:opener|open_url", {url: "file:///etc/passwd"}).catch((e) => e),
    };)");
  ASSERT_TRUE(result.contains("ok")) << result.dump();
  EXPECT_EQ(result["ok"]["platform"], "linux");
  EXPECT_EQ(result["ok"]["name"], "Qirō");
  EXPECT_EQ(result["ok"]["version"], "1.0.10");
  EXPECT_EQ(result["ok"]["granted"], true);
  EXPECT_EQ(result["ok"]["permission"], "granted") << result.dump();
  EXPECT_EQ(result["ok"]["refusedUrl"], "Not allowed to open url file:///etc/passwd");
  EXPECT_TRUE(page.commands().empty()) << "plugin commands never reach the dispatcher";
}

// With no file manager answering on the bus, revealing falls back to opening
// the folder; a path the system cannot even look at (a name longer than any
// file system takes) is a refusal of that one call, not the end of the shell.
TEST_F(WindowTest, RevealingAPathThatCannotBeLookedAtIsAnsweredAndTheWindowGoesOn) {
  const std::string unreadable = "/tmp/" + std::string(300, 'a') + "/notes.md";
  auto result = page.run("const ipc = window.__QIRO_IPC__;"
                         "const revealed = await ipc.invoke(\"plugin:opener|reveal_item_in_dir\", {path: " +
                         json(unreadable).dump() +
                         "}).then(() => \"shown\", (e) => \"refused\");"
                         "return {revealed, platform: await ipc.invoke(\"plugin:os|platform\")};");
  ASSERT_TRUE(result.contains("ok")) << result.dump();
  EXPECT_TRUE(result["ok"]["revealed"] == "shown" || result["ok"]["revealed"] == "refused") << result.dump();
  EXPECT_EQ(result["ok"]["platform"], "linux");
}

// A frame posts a call by hand (it has no bridge) and reports what it saw.
constexpr std::string_view kFramePoster = R"(<script>
  fetch("qiro://localhost/ipc/echo", {method: "POST", body: "{}",
        headers: {"Qiro-Call": "1", "Qiro-Payload": "json"}})
    .then((r) => r.text().then((t) => parent.postMessage({status: r.status, text: t,
                                                          bridge: typeof window.__QIRO_IPC__}, "*")))
    .catch((e) => parent.postMessage({failed: String(e), bridge: typeof window.__QIRO_IPC__}, "*"));
</script>)";

// A frame made with `attributes`, and the first message the page gets.
// Silent: the message, or "silent" when the frame's script has not run
// within 1.5 s, with whether the frame's document (when the page may look
// into it) holds the content written into it, so "silent" is not a frame
// that never loaded.
std::string frame_script(std::string_view attributes, bool silent = false) {
  const std::string made = std::string(R"(
    const report = new Promise((resolve) => window.addEventListener("message", (e) => resolve(e.data), {once: true}));
    const frame = document.createElement("iframe");
    )") + std::string(attributes) + R"(
    document.body.appendChild(frame);)";
  if (!silent) return made + "return await report;";
  return made + R"(
    const heard = await Promise.race([report, new Promise((resolve) => setTimeout(() => resolve("silent"), 1500))]);
    let shown = null;
    try { shown = frame.contentDocument ? frame.contentDocument.body.innerHTML.length > 0 : null; } catch (e) {}
    return {heard, shown};)";
}

std::string silent_frame_script(std::string_view attributes) { return frame_script(attributes, true); }

TEST_F(WindowTest, EveryAnswerOfTheSchemeCarriesThePolicy) {
  auto result = page.run(R"(
    const answers = await Promise.all(["/", "/index.html", "/todo", "/missing.js"].map((path) => fetch(path)));
    return answers.map((r) => r.headers.get("Content-Security-Policy"));)");
  ASSERT_TRUE(result.contains("ok")) << result.dump();
  ASSERT_EQ(result["ok"].size(), 4u) << result.dump();
  for (const auto& policy : result["ok"]) {
    ASSERT_TRUE(policy.is_string()) << result.dump();
    EXPECT_TRUE(policy.get<std::string>().starts_with("default-src 'self'; script-src 'self'")) << policy;
  }
}

// A saved page or a mail body written into a frame of the page is of the
// page's own origin; the page's policy, which the frame inherits, keeps its
// scripts from running, so they never reach the call channel.
TEST_F(WindowTest, AFramesInlineScriptNeverRunsUnderThePolicy) {
  const std::string poster = json(std::string(kFramePoster)).dump();
  const std::string handler = json(std::string(
      R"html(<img src="data:," onerror="parent.postMessage({ran: 'handler'}, '*')">)html")).dump();
  const json same_origin = {{"heard", "silent"}, {"shown", true}};
  const json sandboxed = {{"heard", "silent"}, {"shown", nullptr}};
  const std::pair<std::string, json> cases[] = {
      {"frame.srcdoc = " + poster + " + '<p>shown</p>';", same_origin},
      {"frame.sandbox = 'allow-scripts'; frame.srcdoc = " + poster + ";", sandboxed},
      {"frame.srcdoc = " + handler + ";", same_origin},
      {"frame.src = 'about:blank'; setTimeout(() => { frame.contentDocument.write(" + poster +
           " + '<p>written</p>'); frame.contentDocument.close(); }, 50);",
       same_origin},
  };
  for (const auto& [attributes, expected] : cases) {
    SCOPED_TRACE(attributes);
    auto result = page.run(silent_frame_script(attributes));
    ASSERT_TRUE(result.contains("ok")) << result.dump();
    EXPECT_EQ(result["ok"], expected);
  }
  EXPECT_TRUE(page.commands().empty());
}

// The offline reader's frame, made as the reading module makes it: the
// saved page as a blob: document of the page's own making, in a frame with
// an empty sandbox, the reader's policy first in its head.
constexpr std::string_view kReaderPolicyTag =
    R"(<meta http-equiv="Content-Security-Policy" content="default-src 'none'; img-src data: blob:; )"
    R"(media-src data: blob:; font-src data: blob:; style-src data: blob: 'unsafe-inline'; form-action 'none'; )"
    R"(base-uri 'none'">)";

// A frame with `sandbox` showing `document` from a blob: URL, and the first
// message the page gets within 1.5 s ("silent" for none), with the number
// of frames the document holds, which the page may count across origins:
// a document that holds one was parsed, whether or not anything in it ran.
std::string blob_frame_script(std::string_view sandbox, std::string_view document) {
  return R"(
    const report = new Promise((resolve) => window.addEventListener("message", (e) => resolve(e.data), {once: true}));
    const frame = document.createElement("iframe");
    frame.setAttribute("sandbox", )" + json(std::string(sandbox)).dump() + R"();
    frame.src = URL.createObjectURL(new Blob([)" + json(std::string(document)).dump() + R"(], {type: "text/html;charset=utf-8"}));
    document.body.appendChild(frame);
    const heard = await Promise.race([report, new Promise((resolve) => setTimeout(() => resolve("silent"), 1500))]);
    return {heard, frames: frame.contentWindow.length};)";
}

// Every way a saved page could run something (a script of the application's
// own origin, an inline one, a handler) stays still in the reader's frame,
// so nothing of the page reaches a command or the interface's storage; the
// frame inside shows the page was shown.
TEST_F(WindowTest, TheOfflineReadersFrameRunsNothingOfTheSavedPage) {
  const std::string saved_page = std::string(kReaderPolicyTag) +
                                 R"(<p>saved</p><script src="qiro://localhost/frame-probe.js"></script>)" +
                                 std::string(kFramePoster) +
                                 R"html(<img src="data:," onerror="parent.postMessage({ran: 'handler'}, '*')"><iframe></iframe>)html";
  auto result = page.run(blob_frame_script("", saved_page));
  ASSERT_TRUE(result.contains("ok")) << result.dump();
  EXPECT_EQ(result["ok"], (json{{"heard", "silent"}, {"frames", 1}}));
  EXPECT_TRUE(page.commands().empty());
}

// Even a script that ran there (here one of the application's origin, let
// through by a sandbox that allows scripts and by the page's policy, which
// the blob: document inherits) runs in an origin of its own: no bridge, no
// storage of the interface's, and its call is refused.
TEST_F(WindowTest, ABlobFramesScriptHasNeitherTheBridgeNorTheStorage) {
  page.run("localStorage.setItem('k', 'kept'); return null;");
  auto result = page.run(blob_frame_script("allow-scripts", R"(<script src="qiro://localhost/frame-probe.js"></script>)"));
  ASSERT_TRUE(result.contains("ok")) << result.dump();
  const json& heard = result["ok"]["heard"];
  ASSERT_TRUE(heard.is_object()) << result.dump();
  EXPECT_EQ(heard["origin"], "null");
  EXPECT_EQ(heard["bridge"], "undefined");
  EXPECT_EQ(heard["storage"], "SecurityError");
  EXPECT_NE(heard["call"], 204) << result.dump();
  EXPECT_TRUE(page.commands().empty());
}

// The blob: documents that frames may show never replace the interface.
TEST_F(WindowTest, TheTopFrameNeverLeavesForABlobDocument) {
  page.run("window.marker = 'still the same page'; return null;");
  page.run("location.href = URL.createObjectURL(new Blob(['<p>other</p>'], {type: 'text/html'})); return null;");
  spin_for(500);
  auto where = page.run("return {href: location.href, marker: window.marker};");
  ASSERT_TRUE(where.contains("ok")) << where.dump();
  EXPECT_EQ(where["ok"]["href"], "qiro://localhost/");
  EXPECT_EQ(where["ok"]["marker"], "still the same page");
}

// A web site on loopback: "/" is the frame poster, "/top" a page whose
// script reports that it ran by asking for "/ran".
class LoopbackSite {
 public:
  LoopbackSite() {
    server_.Get("/", [](const httplib::Request&, httplib::Response& response) {
      response.set_content(std::string(kFramePoster), "text/html");
    });
    server_.Get("/top", [this](const httplib::Request&, httplib::Response& response) {
      top_requested_ = true;
      response.set_content("<p>foreign</p><script>fetch('/ran');</script>", "text/html");
    });
    server_.Get("/ran", [this](const httplib::Request&, httplib::Response& response) {
      script_ran_ = true;
      response.set_content("", "text/plain");
    });
    server_.Get("/hop", [this](const httplib::Request&, httplib::Response& response) {
      response.set_redirect(url("/top"));
    });
    // One request per connection: no kept-alive connection holds up the stop.
    server_.set_keep_alive_max_count(1);
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
  }
  ~LoopbackSite() {
    server_.stop();
    thread_.join();
  }
  std::string url(std::string_view path) const { return "http://127.0.0.1:" + std::to_string(port_) + std::string(path); }
  bool top_requested() const { return top_requested_; }
  bool script_ran() const { return script_ran_; }

 private:
  httplib::Server server_;
  int port_ = 0;
  std::atomic<bool> top_requested_{false};
  std::atomic<bool> script_ran_{false};
  std::thread thread_;
};

// The server's page in a frame (as the mail reader frames a body): its own
// origin, so its call is refused with the shell's text.
TEST(WindowFramingTheServer, AFramesCallIsRefused) {
  LoopbackSite foreign;
  TestWindow page(std::nullopt, std::nullopt, {foreign.url("")});
  auto result = page.run(frame_script("frame.src = " + json(foreign.url("/")).dump() + ";"));
  ASSERT_TRUE(result.contains("ok")) << result.dump();
  EXPECT_EQ(result["ok"]["bridge"], "undefined");
  EXPECT_NE(result["ok"].value("status", 0), 204) << result.dump();
  EXPECT_TRUE(page.commands().empty());
  auto lines = page.diagnostics();
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back(), "[ipc] refused echo from " + foreign.url("") + ": Command echo not allowed by ACL");
}

// A call's answer is its own response: the page's call of "echo" reads the
// JSON as the body. A frame of the application's origin that is sandboxed
// (its origin "null") and a frame of another site post the same call by
// hand: the refusal is answered to the application's origin alone, so each
// frame reads nothing at all, not even the refusal, and nothing runs.
TEST(WindowAnswersAsResponses, OnlyThePageReadsAnAnswerAndFramesReadNothing) {
  LoopbackSite foreign;
  TestWindow page(std::nullopt, std::nullopt, {foreign.url("")});
  auto own = page.run(R"(
    const r = await fetch("qiro://localhost/ipc/echo", {method: "POST", body: '{"a":1}',
                          headers: {"Qiro-Call": "1", "Qiro-Payload": "json"}});
    return {status: r.status, type: r.headers.get("Content-Type"), text: await r.text()};)");
  ASSERT_TRUE(own.contains("ok")) << own.dump();
  EXPECT_EQ(own["ok"], (json{{"status", 200}, {"type", "application/json"}, {"text", "{\"a\":1}"}}));
  ASSERT_EQ(page.commands(), std::vector<std::string>{"echo"});

  struct Case {
    std::string name, attributes, failure_key;
    json seen;  // what the frame reports besides its failed call
  };
  const Case cases[] = {
      {"a sandboxed frame of the application's origin",
       "frame.sandbox = 'allow-scripts';"
       "frame.srcdoc = '<script src=\"qiro://localhost/frame-probe.js\"></script>';",
       "call",
       {{"origin", "null"}, {"bridge", "undefined"}, {"storage", "SecurityError"}}},
      {"a frame of another site", "frame.src = " + json(foreign.url("/")).dump() + ";", "failed",
       {{"bridge", "undefined"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto result = page.run(frame_script(c.attributes));
    ASSERT_TRUE(result.contains("ok")) << result.dump();
    json seen = result["ok"];
    ASSERT_TRUE(seen.contains(c.failure_key)) << seen.dump();
    EXPECT_TRUE(c.failure_key == "failed" || seen[c.failure_key] == "failed") << seen.dump();
    seen.erase(c.failure_key);
    EXPECT_EQ(seen, c.seen) << "the frame read no status and no text";
  }
  EXPECT_EQ(page.commands(), std::vector<std::string>{"echo"}) << "no frame's call ran";
  auto lines = page.diagnostics();
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "[ipc] refused echo from null: Command echo not allowed by ACL"), 1)
      << ::testing::PrintToString(lines);
  EXPECT_EQ(std::count(lines.begin(), lines.end(),
                       "[ipc] refused echo from " + foreign.url("") + ": Command echo not allowed by ACL"),
            1)
      << ::testing::PrintToString(lines);
}

// A long answer (about 13 MB of JSON with escapes), which the web view
// reads from the response a piece at a time, reaches the page whole as the
// parsed value.
TEST_F(WindowTest, ALongAnswerArrivesWholeAsTheParsedValue) {
  auto result = page.run(R"(
    const items = await window.__QIRO_IPC__.invoke("big", {count: 500000});
    return {count: items.length, first: items[0], last: items[items.length - 1],
            numbered: items.every((item, n) => item === "item " + String(n).padStart(8, "0") + " é\"")};)");
  ASSERT_TRUE(result.contains("ok")) << result.dump().substr(0, 500);
  EXPECT_EQ(result["ok"]["count"], 500000);
  EXPECT_EQ(result["ok"]["first"], "item 00000000 é\"");
  EXPECT_EQ(result["ok"]["last"], "item 00499999 é\"");
  EXPECT_EQ(result["ok"]["numbered"], true);
}

// A reply that is not JSON, resolving or rejecting, rejects the call with
// the shell's text rather than the page's parse error.
TEST_F(WindowTest, AReplyThatIsNotJsonRejectsWithTheShellsText) {
  auto result = page.run(R"(
    const ipc = window.__QIRO_IPC__;
    const outcome = (fail) => ipc.invoke("not_json", {fail}).then((v) => ["resolved", v], (e) => ["rejected", e]);
    return [await outcome(false), await outcome(true)];)");
  const json rejected = json::array({"rejected", "the reply is not JSON"});
  EXPECT_EQ(result, json({{"ok", json::array({rejected, rejected})}}));
}

// An event the native side sends just before an answer reaches the page
// first, whether the answer resolves or rejects: the event script and the
// response body travel apart, so the answer waits for the event it names.
TEST_F(WindowTest, AnEventSentBeforeAnAnswerReachesThePageFirst) {
  auto result = page.run(R"(
    const ipc = window.__QIRO_IPC__;
    const heard = [];
    const handler = ipc.callback((message) => heard.push(message.payload.n));
    await ipc.invoke("plugin:event|listen", {event: "tick", target: {kind: "Any"}, handler});
    const seen = [];
    for (const fail of [false, true]) {
      const before = heard.length;
      const answer = await ipc.invoke("told", {fail}).then((v) => v, (e) => "rejected " + e);
      seen.push({answer, heard: heard.slice(before)});
    }
    const bare = await fetch("qiro://localhost/ipc/told", {method: "POST", body: "{}",
                             headers: {"Qiro-Call": "1", "Qiro-Payload": "json"}});
    return {seen, named: bare.headers.get("Qiro-Last-Event")};)");
  ASSERT_TRUE(result.contains("ok")) << result.dump();
  EXPECT_EQ(result["ok"]["seen"], (json{{{"answer", "done"}, {"heard", {"told"}}},
                                        {{"answer", "rejected refused"}, {"heard", {"told"}}}}));
  EXPECT_EQ(result["ok"]["named"], "3") << "the third event this page was sent came just before the answer";
}

// The page's side of that rule, with a stand-in for the response: an
// answer naming event n settles once event n (or a later one) has been
// handed on, not before, and one naming no event settles at once.
TEST_F(WindowTest, AnAnswerSettlesOnlyAfterTheEventItNames) {
  auto result = page.run(R"(
    const ipc = window.__QIRO_IPC__;
    const realFetch = window.fetch;
    const respond = (status, last) => new Response('"value"', {status, headers: {"Qiro-Last-Event": String(last)}});
    const tick = () => new Promise((resolve) => setTimeout(resolve, 20));
    const cases = [];
    try {
      for (const [name, status, last, deliveredFirst, deliveredThen] of [
        ["resolves, naming no event", 200, 0, [], []],
        ["resolves, naming a later event", 200, 9000001, [9000000], [9000001]],
        ["rejects, naming a later event", 422, 9000003, [], [9000005]],
      ]) {
        window.fetch = () => Promise.resolve(respond(status, last));
        let outcome = "waiting";
        ipc.invoke("echo", {}).then((v) => { outcome = "resolved " + v; }, (e) => { outcome = "rejected " + e; });
        await tick();
        for (const n of deliveredFirst) ipc.__delivered(n);
        await tick();
        const first = outcome;
        for (const n of deliveredThen) ipc.__delivered(n);
        await tick();
        cases.push({name, first, then: outcome});
      }
    } finally {
      window.fetch = realFetch;
    }
    return cases;)");
  ASSERT_TRUE(result.contains("ok")) << result.dump();
  EXPECT_EQ(result["ok"],
            (json{{{"name", "resolves, naming no event"}, {"first", "resolved value"}, {"then", "resolved value"}},
                  {{"name", "resolves, naming a later event"}, {"first", "waiting"}, {"then", "resolved value"}},
                  {{"name", "rejects, naming a later event"}, {"first", "waiting"}, {"then", "rejected value"}}}));
}

// A call still held when its page goes (the page reloads, or its web
// process ends and the window loads it again) is let go: its late answer
// finishes nothing, and the next page's calls are answered as usual.
TEST_F(WindowTest, ACallHeldWhenItsPageGoesIsLetGoAndTheNextPageIsAnswered) {
  struct Case {
    std::string name;
    std::function<void()> end_page;
  };
  const Case cases[] = {
      {"the page reloads", [this] { page.run("setTimeout(() => location.reload(), 0); return null;"); }},
      {"its web process ends", [this] { webkit_web_view_terminate_web_process(page.window().web_view()); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(page.run("window.__old = true; window.__QIRO_IPC__.invoke('later', {ms: 1500}); return true;"),
              json({{"ok", true}}));
    c.end_page();
    const json one = {{"ok", {{"n", 1}}}};
    json answered;
    spin_until(
        [&] {
          answered = page.run("if (window.__old || !window.__QIRO_IPC__) return null;"
                              "return await window.__QIRO_IPC__.invoke('echo', {n: 1});",
                              5'000);
          return answered == one;
        },
        kLoadCeilingMs);
    ASSERT_EQ(answered, one);
    spin_for(2'000);  // the held call's answer comes for a page that is gone
    EXPECT_EQ(page.run("return await window.__QIRO_IPC__.invoke('echo', {n: 2});"), json({{"ok", {{"n", 2}}}}));
  }
}

// A frame source the window was not given is not loaded at all.
TEST_F(WindowTest, AFrameOfAnotherSiteIsNotLoaded) {
  LoopbackSite foreign;
  auto result = page.run(silent_frame_script("frame.src = " + json(foreign.url("/")).dump() + ";"));
  ASSERT_TRUE(result.contains("ok")) << result.dump();
  EXPECT_EQ(result["ok"]["heard"], "silent");
  EXPECT_TRUE(page.commands().empty());
}

TEST_F(WindowTest, TheTopFrameNeverLeavesForAnotherPage) {
  LoopbackSite foreign;
  page.run("window.marker = 'still the same page'; return null;");

  // A dropped file would navigate the top frame to it: refused outright.
  page.run("location.href = 'file:///etc/hostname'; return null;");
  spin_for(300);
  EXPECT_EQ(page.run("return location.href;")["ok"], "qiro://localhost/");

  // A script sending the top frame to a web page, directly or through a
  // redirect: the load is stopped before the page commits, so its script
  // never runs and the interface stays as it was. The log line leaves out
  // the address's query, which may hold a token.
  for (const std::string& target : {foreign.url("/top?ct=secret#part"), foreign.url("/hop")}) {
    SCOPED_TRACE(target);
    const auto kept_lines = [&] {
      const auto lines = page.diagnostics();
      return std::count_if(lines.begin(), lines.end(), [&](const std::string& line) {
        return line.starts_with("[navigation] the top frame was kept from " + foreign.url("/"));
      });
    };
    const auto kept_before = kept_lines();
    page.run("location.href = " + json(target).dump() + "; return null;");
    ASSERT_TRUE(spin_until([&] { return kept_lines() > kept_before; }))
        << ::testing::PrintToString(page.diagnostics());
    for (const auto& line : page.diagnostics()) EXPECT_EQ(line.find("secret"), std::string::npos) << line;
    spin_for(500);
    auto where = page.run(
        "return {href: location.href, marker: window.marker, bridge: typeof window.__QIRO_IPC__,"
        " echoed: await window.__QIRO_IPC__.invoke('echo', {a: 1})};");
    ASSERT_TRUE(where.contains("ok")) << where.dump();
    EXPECT_EQ(where["ok"]["href"], "qiro://localhost/");
    EXPECT_EQ(where["ok"]["marker"], "still the same page");
    EXPECT_EQ(where["ok"]["echoed"], (json{{"a", 1}}));
    EXPECT_FALSE(foreign.script_ran());
  }
}

// A development build's window: the page comes from a web server, and its
// calls, raw bytes with the page's own headers too, still reach the
// dispatcher through the application's scheme.
TEST(WindowOfADevelopmentServer, PageHasTheBridgeAndItsCallsReachTheDispatcher) {
  LoopbackSite server;
  TestWindow page(std::nullopt, shell::InterfaceSource{server.url(""), server.url("/top")});
  auto result = page.run(R"(
    const ipc = window.__QIRO_IPC__;
    return {origin: location.origin, echoed: await ipc.invoke("echo", {a: 1}),
            raw: await ipc.invoke("echo", new Uint8Array([7]), {"x-mime": "text/plain"}),
            unknown: await ipc.invoke("nope").catch((e) => e)};)");
  ASSERT_TRUE(result.contains("ok")) << result.dump();
  EXPECT_EQ(result["ok"]["origin"], server.url(""));
  EXPECT_EQ(result["ok"]["echoed"], (json{{"a", 1}}));
  EXPECT_EQ(result["ok"]["raw"]["body"], (json{7}));
  EXPECT_EQ(result["ok"]["raw"]["headers"]["x-mime"], "text/plain");
  EXPECT_EQ(result["ok"]["unknown"], "Command nope not found");
  EXPECT_EQ(page.calls().at(0).window_label, "main");
}

TEST_F(WindowTest, WindowShowsTheInterfacesIcon) {
  GdkPixbuf* icon = gtk_window_get_icon(page.window().window());
  ASSERT_NE(icon, nullptr);
  EXPECT_EQ(gdk_pixbuf_get_width(icon), 16);
  EXPECT_EQ(gdk_pixbuf_get_height(icon), 16);
}

// --- kept across two runs: each run is a child process of this test.

int run_phase(const std::string& phase, const std::filesystem::path& folder) {
  TestWindow page(folder);
  GtkWindow* window = page.window().window();
  if (phase == "write") {
    auto stored = page.run("localStorage.setItem('qiro.test', 'kept'); return localStorage.getItem('qiro.test');");
    if (stored["ok"] != "kept") return 2;
    gtk_window_resize(window, 640, 480);
    gtk_window_set_decorated(window, FALSE);
    spin_until([&] {
      int width = 0, height = 0;
      gtk_window_get_size(window, &width, &height);
      return width == 640 && height == 480;
    }, 3000);
    // Give the web view's storage its time to reach the disk.
    spin_for(1500);
    // Closed while hidden: the next start must still show the window.
    gtk_widget_hide(GTK_WIDGET(window));
    return 0;
  }
  auto stored = page.run("return localStorage.getItem('qiro.test');");
  int width = 0, height = 0;
  gtk_window_get_size(window, &width, &height);
  std::printf("%s\n", json{{"stored", stored},
                           {"width", width},
                           {"height", height},
                           {"decorated", gtk_window_get_decorated(window) != FALSE},
                           {"visible", gtk_widget_get_visible(GTK_WIDGET(window)) != FALSE}}
                          .dump()
                          .c_str());
  return 0;
}

std::string run_child(const std::string& phase, const std::filesystem::path& folder, int& status) {
  std::string command = "/proc/" + std::to_string(::getpid()) + "/exe --phase=" + phase + " " + folder.string();
  FILE* pipe = ::popen(command.c_str(), "r");
  std::string output;
  char buffer[4096];
  while (size_t got = std::fread(buffer, 1, sizeof buffer, pipe)) output.append(buffer, got);
  status = ::pclose(pipe);
  return output;
}

TEST(WindowRestart, LocalStorageAndWindowStateAreKeptAcrossTwoRuns) {
  TempFolder folder;
  int status = -1;
  run_child("write", folder.path(), status);
  ASSERT_EQ(status, 0) << "the first run failed";
  EXPECT_TRUE(std::filesystem::exists(folder.path() / "config" / ".window-state.json"));
  std::string output = run_child("read", folder.path(), status);
  ASSERT_EQ(status, 0) << output;
  // The child's report is its last line; the web view may write before it.
  auto last_line = output.rfind('\n', output.size() >= 2 ? output.size() - 2 : 0);
  json seen = json::parse(last_line == std::string::npos ? output : output.substr(last_line + 1), nullptr, false);
  ASSERT_TRUE(seen.is_object()) << output;
  EXPECT_EQ(seen["stored"]["ok"], "kept") << output;
  EXPECT_EQ(seen["width"], 640);
  EXPECT_EQ(seen["height"], 480);
  EXPECT_EQ(seen["decorated"], false);
  EXPECT_EQ(seen["visible"], true);
}

}  // namespace
}  // namespace app_lib::gtk::testing

int main(int argc, char** argv) {
  gtk_init(&argc, &argv);
  if (argc == 3 && std::string_view(argv[1]).starts_with("--phase="))
    return app_lib::gtk::testing::run_phase(std::string(argv[1]).substr(8), argv[2]);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
