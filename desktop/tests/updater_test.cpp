/*
 * Drives the update check and the install against release hosts on a loopback server, from reading
 * the feed through the signed download to replacing the program file. A successful check leaves
 * the verified download in a pending slot, which a later check answers from and an install uses
 * up; with an empty slot, the install does the check and download itself. The server's answers,
 * its held hosts and its record of requests are shared between the test and the server's handler
 * under one mutex. Tests publish a release first, then override or hold single hosts, and clear
 * the record or the slot where an earlier step would disturb the next one.
 */
#include "app_lib/commands/updater.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <filesystem>
#include <functional>
#include <latch>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "support/app_fixture.h"
#include "support/loopback_server.h"
#include "support/minisign_signer.h"
#include "support/saved_pages.h"
#include "support/test_tls.h"

namespace app_lib::commands {
namespace {

namespace fs = std::filesystem;
using calyra_app_shared::testing::issue_server_cert;
using calyra_app_shared::testing::LoopbackServer;
using calyra_app_shared::testing::mode_of;
using calyra_app_shared::testing::names_in;
using calyra_app_shared::testing::read_file;
using calyra_app_shared::testing::ServerCert;
using calyra_app_shared::testing::TestCa;
using calyra_app_shared::testing::write_file;
using testing::base64_text;
using testing::MinisignSigner;

// The names are resolved to loopback by the client's overrides and appear in the server
// certificate. A further host would need an entry in both places.
constexpr const char* kFeedA = "feed-a.test";
constexpr const char* kFeedB = "feed-b.test";
constexpr const char* kDownloads = "dl.test";
constexpr const char* kFeedPath = "/releases/latest.json";
// Sent to a closed port: every request to it fails.
constexpr const char* kDown = "https://down.test:9/releases/latest.json";

// check_update's answer as a text: the version, "null" or "error: <text>".
std::string shown(const CommandResult<std::optional<std::string>>& answer) {
  // A version could not be told from an error text without the prefix, so one string is enough to
  // compare all three outcomes.
  if (!answer) return "error: " + answer.error();
  return answer->value_or("null");
}

// The defaults describe a successful empty answer; a failing one is written with its status, as in
// {503, ""}.
struct Answer {
  int status = 200;
  std::string body;
};

// The release hosts on one loopback server: the two feeds and the downloads.
// Each host answers from the test's table (404 when it has no entry); a
// held host answers only once released.
class ReleaseHosts {
 public:
  ReleaseHosts() {
    // The port is cut off the Host header, so the keys in the table read
    // "feed-a.test/releases/latest.json" whatever port the server got.
    server_.set_handler([this](const httplib::Request& req, httplib::Response& res) {
      const auto host = req.get_header_value("Host").substr(0, req.get_header_value("Host").find(':'));
      Answer answer{404, ""};
      {
        std::unique_lock lock(mutex_);
        // Recorded before the wait, so a test can see that a request has arrived while its answer
        // is still being held back.
        seen_.push_back(host + req.path);
        // Waiting gives up the mutex, so other requests and the test's own calls go on. The
        // predicate is checked again after each wake-up.
        released_.wait(lock, [&] { return !held_.contains(host); });
        // Looked up after the wait, so a held request gets the answer that is in the table at the
        // time of its release.
        if (auto it = answers_.find(host + req.path); it != answers_.end()) answer = it->second;
      }
      res.status = answer.status;
      res.set_content(answer.body, "application/octet-stream");
    });
  }

  // `host` + path -> answer.
  void answer(const std::string& host_path, Answer answer) {
    // Replaces an earlier answer for the same host and path, which lets a test publish a release
    // and then override one feed.
    std::lock_guard lock(mutex_);
    answers_[host_path] = std::move(answer);
  }
  // Affects requests whose handler has yet to reach the wait; one that is already past it is
  // answered as usual.
  void hold(const std::string& host) {
    std::lock_guard lock(mutex_);
    held_.insert(host);
  }
  // The set is emptied under the mutex and the waiters are woken after it is unlocked, so they
  // find the host gone and can take the lock at once.
  void release_all() {
    {
      std::lock_guard lock(mutex_);
      held_.clear();
    }
    released_.notify_all();
  }
  // Returns a copy made under the lock, because requests may still be added while the test
  // compares it.
  std::vector<std::string> seen() const {
    std::lock_guard lock(mutex_);
    return seen_;
  }
  void forget_seen() {
    std::lock_guard lock(mutex_);
    seen_.clear();
  }

  std::string url(const std::string& host, const std::string& path) const { return server_.url(host) + path; }

  // The test certificate authority is the trust root and no keys are pinned, so TLS is really
  // checked, but against the certificate made here. down.test points to port 9 on loopback, where
  // the test expects nothing to listen.
  calyra_app_shared::api::ApiClient client() const {
    calyra_app_shared::ServerConfig config;
    config.pinned_hosts = {};
    config.pinned_spki_sha256_b64 = {};
    config.trust_roots_pem = ca_.pem();
    config.resolve_overrides = {server_.resolve_entry(kFeedA), server_.resolve_entry(kFeedB),
                                server_.resolve_entry(kDownloads), "down.test:9:127.0.0.1"};
    return calyra_app_shared::api::ApiClient::with_base_url(url(kFeedA, "/"), config).value();
  }

 private:
  // The order of these members matters. The certificate is issued by the authority and the server
  // is built from the certificate. As the last member, the server is also destroyed first, while
  // the mutex and the tables its handler uses still exist.
  TestCa ca_ = TestCa::create("qiro release root");
  ServerCert cert_ = issue_server_cert(ca_, {kFeedA, kFeedB, kDownloads});
  // Mutable so that the const reader of the request record can lock it.
  mutable std::mutex mutex_;
  std::condition_variable released_;
  std::map<std::string, Answer> answers_;
  std::set<std::string> held_;
  std::vector<std::string> seen_;
  LoopbackServer server_{cert_};
};

// The hosts exist before the application state whose client reaches them.
struct WithReleaseHosts {
  ReleaseHosts hosts;
};

// Bases are constructed in the order written here, so the hosts are running when the AppTest base
// is given their client. Swapping the two would call client() on an object that does not exist
// yet. On the way out the hosts outlive the application state.
class UpdaterTest : protected WithReleaseHosts, public testing::AppTest {
 protected:
  UpdaterTest() : AppTest(hosts.client()) {
    image_ = home().root() / "apps" / "Qiro.AppImage";
    write_file(image_, "old program");
    // An explicit mode gives the install test a known value to find again after the file has been
    // replaced.
    fs::permissions(image_, static_cast<fs::perms>(0775));
    auto& config = state().updater.config;
    config.endpoints = {feed_url(kFeedA), feed_url(kFeedB)};
    config.pubkey = base64_text(signer_.public_key_file());
    // Reads own_image_ when it is called, not when it is set, so a test can reset that member
    // later and have the updater see an installation without an image of its own.
    config.own_image = [this] { return own_image_; };
    own_image_ = image_;
  }
  // Held answers still keep abandoned transfers waiting.
  ~UpdaterTest() override { hosts.release_all(); }

  std::string feed_url(const char* host) const { return hosts.url(host, kFeedPath); }
  std::string download_path(const std::string& version) const { return std::string(kDownloads) + "/qiro-" + version; }

  // Joins the JSON by hand without escaping, so the arguments must not contain quotes or
  // backslashes. The document lists a single platform, the one the code under test is built for.
  static std::string feed(const std::string& version, const std::string& url, const std::string& signature) {
    return R"({"version":")" + version + R"(","platforms":{")" + std::string(release_feed::kPlatform) +
           R"(":{"url":")" + url + R"(","signature":")" + signature + R"("}}})";
  }

  // Both feeds offer `version`, whose download is `bytes` signed by `signer`
  // (or carrying `signature` as it is).
  void publish(const std::string& version, const std::string& bytes, const MinisignSigner* signer = nullptr,
               std::optional<std::string> signature = std::nullopt) {
    // A given signature wins over the signer, which is then not used. Otherwise the bytes are
    // signed with a comment naming qiro- plus the version, the same name the download URL ends in.
    if (!signature) signature = base64_text((signer ? *signer : signer_).signature_file(bytes, true, comment_for(version)));
    const auto document = feed(version, hosts.url(kDownloads, "/qiro-" + version), *signature);
    // Both feeds get the same document, so a test that expects a fallback changes one of them
    // after publishing.
    hosts.answer(std::string(kFeedA) + kFeedPath, {200, document});
    hosts.answer(std::string(kFeedB) + kFeedPath, {200, document});
    hosts.answer(download_path(version), {200, bytes});
  }

  // The trusted comment the release tool writes for the download of `version`.
  static std::string comment_for(const std::string& version) { return "timestamp:1700000000\tfile:qiro-" + version; }

  // The record expected from one complete check: a single feed request followed by a single
  // download, and nothing from the other feed.
  std::vector<std::string> feed_and_download(const char* feed_host, const std::string& version) const {
    return {std::string(feed_host) + kFeedPath, download_path(version)};
  }

  // Also expects no restart so far in the whole test, so it does not suit a test that has already
  // installed something.
  void expect_image_untouched() {
    EXPECT_EQ(read_file(image_), "old program");
    EXPECT_EQ(app().restarts(), 0);
  }

  MinisignSigner signer_;
  fs::path image_;
  std::optional<fs::path> own_image_;
};

TEST_F(UpdaterTest, AnInstallationThatDoesNotUpdateItselfNeverAsksTheFeed) {
  // From here on the updater is told that there is no program file of its own to replace.
  own_image_.reset();
  publish("1.0.11", "new program");
  // The slot is filled by hand so that the install has something it could use. That it is refused
  // and the slot is still full afterwards shows that the refusal comes before the slot is emptied.
  state().updater.pending.store({{.version = "1.0.11", .url = "", .signature = ""}, "new program"});
  EXPECT_EQ(shown(check_update(app(), state())), "null");
  EXPECT_EQ(install_update(app(), state()).error(), kPackageManagerUpdates);
  EXPECT_TRUE(hosts.seen().empty());
  EXPECT_EQ(state().updater.pending.version(), "1.0.11");
  expect_image_untouched();
}

TEST_F(UpdaterTest, ASecondCheckAnswersThePendingVersionWithoutNetwork) {
  publish("1.0.11", "new program");
  EXPECT_EQ(shown(check_update(app(), state())), "1.0.11");
  // The feeds now offer a later version, so answering 1.0.11 again proves that the slot was used;
  // the record below holds just the requests of the first check.
  publish("1.0.12", "newer program");
  EXPECT_EQ(shown(check_update(app(), state())), "1.0.11");
  EXPECT_EQ(hosts.seen(), feed_and_download(kFeedA, "1.0.11"));
}

TEST_F(UpdaterTest, TheFeedsAreAskedInOrderUntilOneAnswers) {
  const std::string a = std::string(kFeedA) + kFeedPath, b = std::string(kFeedB) + kFeedPath;
  struct Case {
    std::string name;
    std::string first_endpoint;
    std::optional<Answer> first, second;  // none: the published feed
    std::string result;  // as shown()
    std::vector<std::string> seen;
  };
  const std::string bad_document = "invalid release feed: \"platforms\" is no object";
  // A feed that cannot be reached or answers with 404, 500 or 503 passes the question on to the
  // next one. A 204 is a real answer meaning no update, and a readable but malformed document is
  // an error; both end the search. When both feeds fail, the message names the second. The closed
  // port leaves no trace in the record, since that request does not get to the server.
  const Case cases[] = {
      {"first unreachable", kDown, {}, {}, "1.0.11", feed_and_download(kFeedB, "1.0.11")},
      {"first failing", feed_url(kFeedA), Answer{500, "oops"}, {}, "1.0.11",
       {a, b, download_path("1.0.11")}},
      {"first without content", feed_url(kFeedA), Answer{204, ""}, {}, "null", {a}},
      {"first missing, second without content", feed_url(kFeedA), Answer{404, ""}, Answer{204, ""}, "null", {a, b}},
      {"first a bad document", feed_url(kFeedA), Answer{200, R"({"version":"1.0.11"})"}, {},
       "error: " + bad_document, {a}},
      {"both failing", feed_url(kFeedA), Answer{503, ""}, Answer{503, ""},
       "error: the release feed could not be reached: status 503 from " + feed_url(kFeedB), {a, b}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Publishing again resets both feeds, so an override from the case before does not carry over;
    // the overrides must therefore come after it.
    publish("1.0.11", "new program");
    if (c.first) hosts.answer(a, *c.first);
    if (c.second) hosts.answer(b, *c.second);
    state().updater.config.endpoints = {c.first_endpoint, feed_url(kFeedB)};
    hosts.forget_seen();
    EXPECT_EQ(shown(check_update(app(), state())), c.result);
    EXPECT_EQ(hosts.seen(), c.seen);
    (void)state().updater.pending.take();
  }
}

TEST_F(UpdaterTest, WithoutANewerReleaseThereIsNothingToInstall) {
  publish("1.0.10", "same program");
  EXPECT_EQ(shown(check_update(app(), state())), "null");
  // Having nothing to install counts as success: the result holds no error, the file stays and no
  // restart is asked for.
  EXPECT_TRUE(install_update(app(), state()).has_value());
  expect_image_untouched();
}

TEST_F(UpdaterTest, ADownloadWhoseSignatureFailsIsRefusedAndNotKept) {
  // A second signer whose public key is not the configured one, so its signatures are well formed
  // and match the bytes but must still be refused.
  const MinisignSigner stranger;
  struct Case {
    std::string name;
    const MinisignSigner* signer;
    std::optional<std::string> signature;
    std::string error_start;
  };
  // The first two cases carry readable signatures and get the refusal prefix. The last two cannot
  // be read as signatures at all and get a different message.
  const Case cases[] = {
      {"signed with another key", &stranger, {},
       std::string(kSignatureRefused) + "signature was made with another key"},
      {"signature of other bytes", nullptr, base64_text(signer_.signature_file("other program")),
       std::string(kSignatureRefused) + "signature does not match the data"},
      {"signature not base64", nullptr, "not base64!", "invalid minisign signature: Invalid symbol"},
      {"a key in place of the signature", nullptr, base64_text(signer_.public_key_file()),
       "invalid minisign signature: expected 4 lines"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    publish("1.0.11", "new program", c.signer, c.signature);
    const auto checked = check_update(app(), state());
    ASSERT_FALSE(checked.has_value());
    // Compares the beginning only, because the message may go on with further detail.
    EXPECT_TRUE(checked.error().starts_with(c.error_start)) << checked.error();
    EXPECT_EQ(state().updater.pending.version(), std::nullopt);
    const auto installed = install_update(app(), state());
    ASSERT_FALSE(installed.has_value());
    // The slot is empty, so the install checks and downloads by itself and must meet the same
    // error, not skip the signature.
    EXPECT_EQ(installed.error(), checked.error());
    expect_image_untouched();
  }
}

TEST_F(UpdaterTest, WithAnOlderReleaseThereIsNothingToInstall) {
  // Sorted as plain text, "1.0.9" would come after "1.0.10"; that it is not offered shows the
  // parts being compared as numbers.
  publish("1.0.9", "older program");
  EXPECT_EQ(shown(check_update(app(), state())), "null");
  // One request, for the feed alone: an older release is dropped before its installer is fetched.
  EXPECT_EQ(hosts.seen(), std::vector<std::string>{std::string(kFeedA) + kFeedPath});
  expect_image_untouched();
}

// The release host offers a high version with an older installer and that
// installer's genuine signature: the signature's trusted comment names the
// older file, so the bytes are not the offered release's.
TEST_F(UpdaterTest, AnOlderInstallerOfferedAsANewerVersionIsRefused) {
  const std::string old_bytes = "older program";
  const std::string old_signature = base64_text(signer_.signature_file(old_bytes, true, comment_for("1.0.9")));
  struct Case {
    std::string name;
    std::string path;  // of the download
    std::string signature;
    std::string error;
  };
  // Two names must agree with the offer. In the first case the signed name matches the URL but not
  // version 99.0.0; in the second it differs from the URL's name. The last case has "99.0.0" as
  // the start of "99.0.01", which must not pass as a match.
  const Case cases[] = {
      {"under its own name", "/qiro-1.0.9", old_signature,
       std::string(kSignatureRefused) + "the signed file qiro-1.0.9 is not version 99.0.0"},
      {"under the new version's name", "/qiro-99.0.0", old_signature,
       std::string(kSignatureRefused) + "the signature is for qiro-1.0.9, not qiro-99.0.0"},
      {"a comment naming no file", "/qiro-99.0.0",
       base64_text(signer_.signature_file(old_bytes, true, "timestamp:1700000000")),
       std::string(kSignatureRefused) + "the signature names no file"},
      {"a version that is only part of the name's", "/qiro-99.0.01",
       base64_text(signer_.signature_file(old_bytes, true, "timestamp:1700000000\tfile:qiro-99.0.01")),
       std::string(kSignatureRefused) + "the signed file qiro-99.0.01 is not version 99.0.0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Built without publish(), because here the version, the download path and the signature have
    // to vary independently. The second feed stays without an answer, as the first one settles the
    // check.
    const auto document = feed("99.0.0", hosts.url(kDownloads, c.path), c.signature);
    hosts.answer(std::string(kFeedA) + kFeedPath, {200, document});
    hosts.answer(std::string(kDownloads) + c.path, {200, old_bytes});
    EXPECT_EQ(shown(check_update(app(), state())), "error: " + c.error);
    EXPECT_EQ(state().updater.pending.version(), std::nullopt);
    EXPECT_EQ(install_update(app(), state()).error(), c.error);
    expect_image_untouched();
  }
}

TEST_F(UpdaterTest, AProperNewerReleaseIsAcceptedWhateverItsFilesExtension) {
  const std::string bytes = "new program";
  // The file name in the comment ends at the tab, so the "hashed" field after it is not part of
  // it. The version is found between underscores, with the platform and extension following.
  const std::string signature =
      base64_text(signer_.signature_file(bytes, true, "timestamp:1700000000\tfile:qiro_1.0.11_amd64.AppImage\thashed"));
  hosts.answer(std::string(kFeedA) + kFeedPath,
               {200, feed("1.0.11", hosts.url(kDownloads, "/v1.0.11/qiro_1.0.11_amd64.AppImage?x=1"), signature)});
  // Registered without "?x=1", since the handler looks up the path alone. The query must not count
  // as part of the file name either, or it would differ from the signed one.
  hosts.answer(std::string(kDownloads) + "/v1.0.11/qiro_1.0.11_amd64.AppImage", {200, bytes});
  EXPECT_EQ(shown(check_update(app(), state())), "1.0.11");
  ASSERT_TRUE(install_update(app(), state()).has_value());
  EXPECT_EQ(read_file(image_), bytes);
}

TEST_F(UpdaterTest, ADownloadPastTheSizeLimitIsStoppedAndNotKept) {
  // The limit covers the installer and not the feed, whose document is far longer than 5 or 11
  // bytes and is still read.
  state().updater.config.limits.download_bytes = 5;
  publish("1.0.11", "new program");
  EXPECT_EQ(shown(check_update(app(), state())), "error: the answer is larger than 5 bytes");
  EXPECT_EQ(state().updater.pending.version(), std::nullopt);
  // "new program" has 11 characters, so this tests the boundary: a download of exactly the limit
  // is accepted. The check reaches the network again because the stopped download left the slot
  // empty.
  state().updater.config.limits.download_bytes = 11;  // exactly the installer's size
  EXPECT_EQ(shown(check_update(app(), state())), "1.0.11");
}

TEST_F(UpdaterTest, AStepThatOutlastsItsLimitTimesOutAndKeepsNothing) {
  struct Case {
    std::string name;
    // A pointer to member lets one loop shorten a different limit in each case.
    std::chrono::nanoseconds UpdateLimits::*limit;
    const char* held_host;
    std::string_view text;
  };
  const Case cases[] = {
      {"the feed", &UpdateLimits::check, kFeedA, kCheckTimedOut},
      {"the download", &UpdateLimits::download, kDownloads, kDownloadTimedOut},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto& limits = state().updater.config.limits;
    // Back to the defaults first; otherwise the zero set for the feed would still apply in the
    // download case, which would then time out too early.
    limits = UpdateLimits{};
    // With no time allowed and the host held, the answer cannot arrive before the limit, so the
    // outcome does not depend on the speed of the machine.
    limits.*c.limit = std::chrono::nanoseconds(0);
    publish("1.0.11", "new program");
    hosts.hold(c.held_host);
    EXPECT_EQ(shown(check_update(app(), state())), "error: " + std::string(c.text));
    EXPECT_EQ(state().updater.pending.version(), std::nullopt);
    // The failed check kept nothing, so the install starts over and runs into the same limit.
    EXPECT_EQ(install_update(app(), state()).error(), c.text);
    expect_image_untouched();
    hosts.release_all();
  }
}

// While the sync loop and the offline sweep hold two workers and the
// command a third, a long download must still leave a worker for every
// other asynchronous command (sync_now, sign-in, mail).
TEST_F(UpdaterTest, ADownloadLeavesAWorkerForOtherCommands) {
  publish("1.0.11", "new program");
  hosts.hold(kDownloads);
  auto& runtime = *state().runtime;
  std::latch let_go(1);
  std::vector<calyra_app_shared::runtime::TaskHandle<int>> busy;
  // Starts one task fewer than the minimum number of workers, each blocked on the latch. A single
  // worker is left free on a pool of that size, and a download that occupied it would leave none
  // for the task below.
  for (std::size_t i = 0; i + 1 < calyra_app_shared::runtime::Runtime::kMinWorkers; ++i) {
    busy.push_back(runtime.spawn([&let_go] {
      let_go.wait();
      return 0;
    }));
  }
  CommandResult<std::optional<std::string>> answer = std::nullopt;
  // Runs on a thread of its own, because the call returns only after the held download has been
  // released.
  std::thread command([&] { answer = check_update(app(), state()); });
  // Polls for up to about ten seconds, 1000 times 10 ms, until the feed and the download have both
  // been asked for. From then on the download is known to be in progress.
  for (int i = 0; i < 1000 && hosts.seen().size() < 2; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_EQ(hosts.seen(), feed_and_download(kFeedA, "1.0.11"));

  std::mutex mutex;
  std::condition_variable ran_cv;
  bool ran = false;
  auto other = runtime.spawn([&] {
    std::lock_guard lock(mutex);
    ran = true;
    ran_cv.notify_all();
    return 0;
  });
  bool ran_during_download = false;
  {
    std::unique_lock lock(mutex);
    // The result is stored and checked at the end. Failing here would leave the download held and
    // the blocked tasks waiting.
    ran_during_download = ran_cv.wait_for(lock, std::chrono::seconds(10), [&] { return ran; });
  }
  // The download is released before the command is joined, and the latch is opened before the busy
  // tasks are; the other way round, the joins would wait for good. The tasks refer to locals of
  // this test, so they have to finish before it returns.
  hosts.release_all();
  command.join();
  let_go.count_down();
  for (auto& task : busy) EXPECT_EQ(task.join().value(), 0);
  EXPECT_EQ(other.join().value(), 0);
  EXPECT_TRUE(ran_during_download);
  EXPECT_EQ(shown(answer), "1.0.11");
}

TEST_F(UpdaterTest, AnInstallReplacesTheAppImageKeepingItsModeAndAsksForARestart) {
  // The second round skips the check, so the install has to find, download and verify the release
  // itself; the end state must be the same.
  for (const bool checked_first : {true, false}) {
    SCOPED_TRACE(checked_first ? "pending from a check" : "checked and downloaded in one go");
    write_file(image_, "old program");
    // The application lives through both rounds, so the restarts are compared with the count at
    // the start of the round.
    const int restarts = app().restarts();
    publish("1.0.11", "new program");
    if (checked_first) {
      ASSERT_EQ(shown(check_update(app(), state())), "1.0.11");
    }
    EXPECT_TRUE(install_update(app(), state()).has_value());
    EXPECT_EQ(read_file(image_), "new program");
    EXPECT_EQ(mode_of(image_), 0775u);
    // The image is the sole name left in its directory, so no temporary or backup file remains
    // beside it.
    EXPECT_EQ(names_in(image_.parent_path()), std::set<std::string>{"Qiro.AppImage"});
    EXPECT_EQ(app().restarts(), restarts + 1);
    // This also prepares the second round: a version left in the slot would be installed without
    // the download that round is meant to cover.
    EXPECT_EQ(state().updater.pending.version(), std::nullopt);
  }
}

TEST_F(UpdaterTest, AFailedInstallAnswersTheSystemsTextAndEmptiesTheSlot) {
  publish("1.0.11", "new program");
  ASSERT_EQ(shown(check_update(app(), state())), "1.0.11");
  // Removed after the check, so the download is pending and verified and only the replacement of
  // the file can fail.
  fs::remove(image_);
  EXPECT_EQ(install_update(app(), state()).error(), "No such file or directory");
  // The slot is emptied by a failed install too, so a retry begins with a new check and not with
  // the old bytes.
  EXPECT_EQ(state().updater.pending.version(), std::nullopt);
  EXPECT_EQ(app().restarts(), 0);
  hosts.forget_seen();
  // Succeeds although the image is still missing, so a check does not need the file. The full
  // record shows that the feed and the installer were fetched again.
  EXPECT_EQ(shown(check_update(app(), state())), "1.0.11");
  EXPECT_EQ(hosts.seen(), feed_and_download(kFeedA, "1.0.11"));
}

}  // namespace
}  // namespace app_lib::commands
