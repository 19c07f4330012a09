// qiro-devserver: runs the stand-in server until SIGINT or SIGTERM.
//
//   qiro-devserver --state-dir DIR [--https] [--port N] [--host NAME]
//                  [--client-config FILE] [--quota BYTES] [--signature MODE]
//                  [--rotate-refresh] [--access-ttl SECONDS]
//                  [--access-expire-after REQUESTS] [--status "METHOD /path=STATUS[xCOUNT]"]
//                  [--unverified] [--flags a,b] [--mailbox DIR] [--web DIR]
//                  [--releases DIR] [--signing-key FILE] [--admin EMAIL]...
//
// Prints the base URL on the first line of standard output once it serves;
// with --web, the interface's address follows on a line of its own.
#include <signal.h>

#include <charconv>
#include <cstdio>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "devserver/server.h"

namespace {

constexpr std::string_view kUsage =
    "usage: qiro-devserver --state-dir DIR [--https] [--port N] [--host NAME] [--client-config FILE]\n"
    "                      [--quota BYTES] [--signature good|bad|absent|other_nonce] [--rotate-refresh]\n"
    "                      [--access-ttl SECONDS] [--access-expire-after REQUESTS]\n"
    "                      [--status \"METHOD /path=STATUS[xCOUNT]\"] [--unverified] [--flags a,b]\n"
    "                      [--mailbox DIR] [--web DIR] [--releases DIR] [--signing-key FILE]\n"
    "                      [--admin EMAIL]...\n";

std::optional<long long> number(std::string_view text) {
  long long v = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return v;
}

std::vector<std::string> split(std::string_view text, char by) {
  std::vector<std::string> out;
  while (!text.empty()) {
    const auto at = text.find(by);
    out.emplace_back(text.substr(0, at));
    if (at == std::string_view::npos) break;
    text.remove_prefix(at + 1);
  }
  return out;
}

struct Settings {
  devserver::Options options;
  std::optional<std::uint64_t> quota;
  std::optional<devserver::SignatureMode> signature;
  bool rotate_refresh = false;
  std::optional<long long> access_ttl;
  std::optional<int> access_expire_after;
  std::vector<std::pair<std::string, devserver::StatusOverride>> statuses;
};

std::optional<std::string> parse(int argc, char** argv, Settings& s) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view flag = argv[i];
    const auto value = [&]() -> std::optional<std::string_view> {
      if (i + 1 >= argc) return std::nullopt;
      return std::string_view(argv[++i]);
    };
    if (flag == "--https") {
      s.options.https = true;
    } else if (flag == "--rotate-refresh") {
      s.rotate_refresh = true;
    } else if (flag == "--unverified") {
      s.options.new_accounts_unverified = true;
    } else {
      const auto v = value();
      if (!v) return "missing value after " + std::string(flag);
      if (flag == "--state-dir") {
        s.options.state_dir = std::string(*v);
      } else if (flag == "--web") {
        s.options.web_dir = std::string(*v);
      } else if (flag == "--releases") {
        s.options.releases_dir = std::string(*v);
      } else if (flag == "--signing-key") {
        s.options.signing_key_file = std::string(*v);
      } else if (flag == "--admin") {
        s.options.admin_emails.emplace_back(*v);
      } else if (flag == "--mailbox") {
        s.options.mailbox_dir = std::string(*v);
      } else if (flag == "--client-config") {
        s.options.client_config_file = std::string(*v);
      } else if (flag == "--host") {
        s.options.host_name = std::string(*v);
      } else if (flag == "--flags") {
        s.options.flags = split(*v, ',');
      } else if (flag == "--signature") {
        s.signature = devserver::signature_mode_from_text(*v);
        if (!s.signature) return "unknown signature mode " + std::string(*v);
      } else if (flag == "--status") {
        const auto eq = v->rfind('=');
        if (eq == std::string_view::npos) return "--status needs METHOD /path=STATUS";
        const auto parts = split(v->substr(eq + 1), 'x');
        const auto code = parts.empty() ? std::nullopt : number(parts[0]);
        const auto count = parts.size() > 1 ? number(parts[1]) : std::nullopt;
        if (!code || (parts.size() > 1 && !count)) return "bad --status value " + std::string(*v);
        devserver::StatusOverride forced{static_cast<int>(*code), std::nullopt, ""};
        if (count) forced.remaining = static_cast<int>(*count);
        s.statuses.emplace_back(std::string(v->substr(0, eq)), forced);
      } else {
        const auto n = number(*v);
        if (!n || *n < 0) return "bad number after " + std::string(flag);
        if (flag == "--port") {
          s.options.port = static_cast<int>(*n);
        } else if (flag == "--quota") {
          s.quota = static_cast<std::uint64_t>(*n);
        } else if (flag == "--access-ttl") {
          s.access_ttl = *n;
        } else if (flag == "--access-expire-after") {
          s.access_expire_after = static_cast<int>(*n);
        } else {
          return "unknown flag " + std::string(flag);
        }
      }
    }
  }
  if (s.options.state_dir.empty()) return "--state-dir is needed";
  return std::nullopt;
}

}  // namespace

int main(int argc, char** argv) {
  Settings settings;
  if (auto problem = parse(argc, argv, settings)) {
    std::cerr << "qiro-devserver: " << *problem << "\n" << kUsage;
    return 2;
  }
  // The serving threads inherit the mask, so only sigwait below sees these.
  sigset_t stop_signals;
  sigemptyset(&stop_signals);
  sigaddset(&stop_signals, SIGINT);
  sigaddset(&stop_signals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stop_signals, nullptr);

  auto server = devserver::Server::start(settings.options);
  if (!server) {
    std::cerr << "qiro-devserver: " << server.error() << "\n";
    return 1;
  }
  devserver::Switches& switches = (*server)->switches();
  if (settings.quota) switches.set_quota(settings.quota);
  if (settings.signature) switches.set_signature_mode(*settings.signature);
  switches.set_rotate_refresh(settings.rotate_refresh);
  if (settings.access_ttl) switches.set_access_ttl_seconds(*settings.access_ttl);
  if (settings.access_expire_after) switches.set_access_request_limit(settings.access_expire_after);
  for (const auto& [route, forced] : settings.statuses) switches.set_status(route, forced);

  std::cout << (*server)->base_url() << std::endl;
  if (!settings.options.web_dir.empty()) std::cout << "web edition at " << (*server)->base_url() << "/" << std::endl;
  int received = 0;
  sigwait(&stop_signals, &received);
  (*server)->stop();
  return 0;
}
