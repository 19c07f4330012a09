/*
 * Follows a call from the page to the shell and back. The URL helpers read the command and the
 * origin from a request, bridge_script produces the script the page calls through, event_script
 * carries events into the page, and IpcReply returns one answer for each call. The scripts are
 * checked as text only and are not run here, so the literals below are the agreement between the
 * C++ side and the page.
 */
#include "app_lib/shell/ipc_bridge.h"

#include <gtest/gtest.h>

#include <clocale>
#include <string>
#include <thread>
#include <vector>

#include "app_lib/shell/ipc_call.h"
#include "qiro_testing/built_locales.h"

namespace app_lib::shell {
namespace {

// An absent command and an empty one differ: a URL outside /ipc/ gives nullopt, while /ipc/ with
// nothing after it gives "". The query is cut before decoding, so %3F and %23 can bring ? and #
// into a name. A decoded NUL is kept, making add_task%00 nine bytes long and different from
// add_task.
TEST(CallUrl, CommandNamesAreDecodedByteForByte) {
  struct Case {
    std::string url;
    std::optional<std::string> command;
  };
  const Case cases[] = {
      {"qiro://localhost/ipc/add_task", "add_task"},
      {"qiro://localhost/ipc/plugin%3Aevent%7Clisten", "plugin:event|listen"},
      {"qiro://localhost/ipc/add_task%00", std::string("add_task\0", 9)},
      {"qiro://localhost/ipc/a%2Fb%3Fc%23d", "a/b?c#d"},
      {"qiro://localhost/ipc/%C3%A4dd", "ädd"},
      {"qiro://localhost/ipc/", ""},
      {"qiro://localhost/ipc/x?query", "x"},
      {"qiro://localhost/index.html", std::nullopt},
      {"qiro://localhost/ipcx/add_task", std::nullopt},
      {"qiro://localhost", std::nullopt},
      {"/ipc/add_task", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(command_of_call_url(c.url), c.command) << c.url;
}

// Scheme and host are lowered and a port is kept, so origins can be compared as plain strings. A
// URL without an authority, such as about:srcdoc, gives an empty origin.
TEST(CallUrl, OriginsAreSchemeAndAuthority) {
  EXPECT_EQ(origin_of("qiro://localhost/"), "qiro://localhost");
  EXPECT_EQ(origin_of("QIRO://LocalHost/x?y"), "qiro://localhost");
  EXPECT_EQ(origin_of("http://127.0.0.1:5173"), "http://127.0.0.1:5173");
  EXPECT_EQ(origin_of("about:srcdoc"), "");
}

TEST(CallUrl, OriginsLowerAlikeUnderEveryLocale) {
  // The window runs under the user's locale; a Turkish one lowers the I of
  // the scheme to a dotless i (or, in UTF-8, leaves it), and the page's
  // origin would then no longer be the application's.
  const qiro_testing::BuiltLocales locales({"tr_TR.UTF-8", "tr_TR.ISO-8859-9", "az_AZ.UTF-8"});
  // Locales that cannot be provided on this machine skip the test, whereas a failure while
  // preparing them fails it.
  if (!locales.unavailable().empty()) GTEST_SKIP() << locales.unavailable();
  ASSERT_EQ(locales.failure(), "");
  // Copied into a string because a later setlocale call may overwrite the text its returned
  // pointer refers to.
  const std::string before = std::setlocale(LC_CTYPE, nullptr);
  for (const char* locale : {"tr_TR.UTF-8", "tr_TR.ISO-8859-9", "az_AZ.UTF-8"}) {
    ASSERT_TRUE(std::setlocale(LC_CTYPE, locale)) << locale;
    const std::string origin = origin_of("QIRO://LOCALHOST/ipc/add_task");
    // Restored before the comparison, so the check and whatever runs afterwards see the original
    // locale. If setlocale itself fails, it changes nothing and the fatal check above can leave at
    // once.
    std::setlocale(LC_CTYPE, before.c_str());
    EXPECT_EQ(origin, "qiro://localhost") << locale;
  }
}

TEST(BridgeScript, NamesTheOriginAndTheChannel) {
  std::string script = bridge_script("http://localhost:5173");
  EXPECT_NE(script.find("var ORIGIN = \"http://localhost:5173\";"), std::string::npos);
  EXPECT_NE(script.find("var CHANNEL = \"qiro://localhost\";"), std::string::npos)
      << "a development server's page still calls through the application's scheme";
  EXPECT_NE(script.find("__QIRO_IPC__"), std::string::npos);
  // A placeholder still in the text would mean that a value was not filled in.
  EXPECT_EQ(script.find("@ORIGIN@"), std::string::npos);
  EXPECT_EQ(script.find("@CHANNEL@"), std::string::npos);
  EXPECT_NE(script.find("var RESOLVED = 200;"), std::string::npos);
  EXPECT_NE(script.find("var REJECTED = 422;"), std::string::npos);
  EXPECT_NE(script.find("var LAST_EVENT = \"Qiro-Last-Event\";"), std::string::npos);
  EXPECT_NE(script.find("var NOT_JSON = \"the reply is not JSON\";"), std::string::npos);
  EXPECT_EQ(script.find("__settle"), std::string::npos) << "no answer is evaluated into the page";
}

TEST(EventScripts, CarryThePayloadAsItIsAndMarkTheirNumberDeliveredWhateverTheHandlersDo) {
  // Each pair is a listener's id and then its callback number: {1, 10} becomes a delivery to 10
  // with id:1 in the event.
  std::vector<std::pair<std::uint64_t, std::uint64_t>> handlers = {{1, 10}, {2, 11}};
  std::string script = event_script(7, "sync-status", "{\"status\":\"idle\"}", handlers);
  EXPECT_NE(script.find("try{i.__deliver(10,{event:\"sync-status\",payload:{\"status\":\"idle\"},id:1});"
                        "i.__deliver(11,"),
            std::string::npos)
      << script;
  // The finally block marks event 7 as delivered even when a handler throws; otherwise the page
  // would not report how far it had got.
  EXPECT_TRUE(script.ends_with("}finally{i.__delivered(7);}})();")) << script;
}

// Copies of a reply share one answered state. Eight threads race, four resolving through the copy
// and four rejecting through the original; which one wins is left open, but only one may reach the
// callback.
TEST(Reply, OnlyTheFirstAnswerIsDelivered) {
  std::vector<std::pair<bool, std::string>> delivered;
  std::mutex mutex;
  IpcReply reply([&](bool ok, std::string json) {
    // Guards the vector in case more than one answer gets through, so that such a failure shows as
    // a wrong count and not as a data race.
    std::lock_guard lock(mutex);
    delivered.emplace_back(ok, std::move(json));
  });
  IpcReply copy = reply;
  std::vector<std::thread> threads;
  for (int i = 0; i < 8; ++i) threads.emplace_back([&, i] { i % 2 ? copy.resolve("1") : reply.reject("no"); });
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(delivered.size(), 1u);
  EXPECT_TRUE(reply.answered());
}

TEST(Reply, ErrorsAreJsonStrings) {
  std::string sent;
  IpcReply reply([&](bool, std::string json) { sent = std::move(json); });
  // reject takes plain text and does the JSON quoting itself, so the quotes and the line break
  // arrive escaped inside one string.
  reply.reject("Command \"x\" not found\n");
  EXPECT_EQ(sent, "\"Command \\\"x\\\" not found\\n\"");
  // The byte 0xFF cannot occur in UTF-8. It is replaced by U+FFFD, the bytes EF BF BD, so the
  // result is still valid JSON.
  EXPECT_EQ(json_string("\xff"), "\"\xEF\xBF\xBD\"");
}

}  // namespace
}  // namespace app_lib::shell
