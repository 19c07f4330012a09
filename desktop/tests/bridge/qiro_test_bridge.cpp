// qiro-test-bridge: the program's command surface over loopback HTTP, for
// the interface's browser tests. A test-only program, built with the tests
// and never linked into the application.
//
//   qiro-test-bridge --server URL [--data DIR] [--dist DIR] [--port N]
//                    [--sync-interval-ms N]
//
// It starts as the application does (a fresh data folder is signed out),
// its server client pointed at URL (the stand-in server over plain HTTP),
// and serves on 127.0.0.1 (a free port unless --port), printing
// "http://127.0.0.1:<port>" as the first line of standard output:
//
//   GET  /...                the built interface from --dist (index.html for
//                            a path that names no file)
//   POST /invoke/<command>   a JSON argument object, or a raw body with the
//                            "x-filename"/"x-mime" headers (save_file): 200
//                            with the result's JSON, 400 with the error text
//                            the window would reject with, 404 "Command
//                            <name> not found" for an unknown name. The
//                            shell's plugin commands the page calls
//                            ("plugin:event|listen", "plugin:dialog|message",
//                            "plugin:notification|…", "plugin:os|…",
//                            "plugin:opener|…") are answered here too.
//   GET  /events             server-sent events: "changed" and "sync-status"
//                            as the window would emit them, from the moment
//                            the stream connects
//   POST /_test/dialogs      queues answers for the next dialogs: one answer
//                            or an array of them (app_lib/shell/dialog_answers.h);
//                            a dialog with none queued is cancelled at once
//   GET  /_test/dialogs      every dialog asked so far and what it answered
//   GET  /_test/opened       every URL and path the opener was asked to open
//   GET  /_test/notifications  every notification the page showed
//
// --data is the folder of everything the program keeps (XDG_DATA_HOME and
// XDG_CONFIG_HOME below it); without it a new temporary folder is made.
// --sync-interval-ms shortens the sync loop's 15 s wait. SIGINT or SIGTERM
// ends the session and the program.
#include <signal.h>
#include <stdlib.h>

#include <atomic>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <future>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include <httplib.h>

#include <nlohmann/json.hpp>

#include "app_lib/commands/app_state.h"
#include "app_lib/commands/session.h"
#include "app_lib/shell/app_config.h"
#include "app_lib/shell/capability.h"
#include "app_lib/startup/setup.h"
#include "app_lib/surface/call.h"
#include "app_lib/surface/invoke_handler.h"
#include "bridge_app.h"
#include "calyra_core/sqlite_library.h"

namespace {

using nlohmann::json;
using qiro_test_bridge::BridgeApp;

constexpr std::string_view kUsage =
    "usage: qiro-test-bridge --server URL [--data DIR] [--dist DIR] [--port N] [--sync-interval-ms N]\n";

// A call that blocks on a dialog or a slow server is still answered within
// this; past it the page gets a 504 rather than a request that never ends.
constexpr auto kCallDeadline = std::chrono::seconds(120);

struct Settings {
  std::string server;
  std::filesystem::path data;
  std::optional<std::filesystem::path> dist;
  int port = 0;
  std::optional<std::chrono::milliseconds> sync_interval;
};

std::optional<long long> number(std::string_view text) {
  long long value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size() || value < 0) return std::nullopt;
  return value;
}

std::optional<std::string> parse(int argc, char** argv, Settings& s) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view flag = argv[i];
    if (i + 1 >= argc) return std::string(flag) + " needs a value";
    const std::string value = argv[++i];
    if (flag == "--server") {
      s.server = value;
    } else if (flag == "--data") {
      s.data = value;
    } else if (flag == "--dist") {
      s.dist = value;
    } else if (flag == "--port") {
      auto port = number(value);
      if (!port || *port > 65535) return "--port needs a port number";
      s.port = static_cast<int>(*port);
    } else if (flag == "--sync-interval-ms") {
      auto ms = number(value);
      if (!ms || *ms == 0) return "--sync-interval-ms needs a positive number";
      s.sync_interval = std::chrono::milliseconds(*ms);
    } else {
      return "unknown option " + std::string(flag);
    }
  }
  if (s.server.empty()) return "--server is needed";
  return std::nullopt;
}

std::expected<std::filesystem::path, std::string> data_folder(const Settings& s) {
  std::error_code error;
  if (!s.data.empty()) {
    std::filesystem::create_directories(s.data, error);
    if (error) return std::unexpected(s.data.string() + ": " + error.message());
    return std::filesystem::absolute(s.data);
  }
  std::string pattern = (std::filesystem::temp_directory_path() / "qiro-test-bridge-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) return std::unexpected("no temporary folder: " + std::string(strerror(errno)));
  return std::filesystem::path(pattern);
}

// Everything the program keeps goes below `folder`. The Secret Service is
// pointed at a bus that does not exist, so a test never puts a key into the
// keyring of the person running it (the session is then kept in a file
// readable by its owner, as on a desktop without one).
void isolate(const std::filesystem::path& folder) {
  ::setenv("XDG_DATA_HOME", (folder / "share").c_str(), 1);
  ::setenv("XDG_CONFIG_HOME", (folder / "config").c_str(), 1);
  ::setenv("XDG_CACHE_HOME", (folder / "cache").c_str(), 1);
  ::setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + (folder / "no-session-bus").string()).c_str(), 1);
}

std::string text_arg(const json& args, const char* key) {
  auto found = args.find(key);
  return found != args.end() && found->is_string() ? found->get<std::string>() : std::string();
}

// The answer of one call: its status and body.
struct Answer {
  int status = 200;
  std::string body;
  bool json_body = true;
};

Answer resolved(const json& value) { return {200, value.dump(-1, ' ', false, json::error_handler_t::replace), true}; }
Answer rejected(int status, std::string text) { return {status, std::move(text), false}; }

// The shell's own plugin commands, as the window's shell answers the ones
// the page uses; nothing is shown and nothing is launched.
std::optional<Answer> plugin_command(BridgeApp& app, std::string_view command, const std::string& body) {
  static std::atomic<std::uint64_t> next_listener{1};
  json args = json::parse(body.empty() ? "{}" : body, nullptr, false);
  if (!args.is_object()) args = json::object();
  if (command == "plugin:event|listen") {
    if (text_arg(args, "event").empty()) return rejected(400, "missing required key event");
    return resolved(next_listener++);
  }
  if (command == "plugin:event|unlisten") return resolved(nullptr);
  if (command == "plugin:event|emit" || command == "plugin:event|emit_to") {
    const auto payload = args.find("payload");
    app.emit(text_arg(args, "event"), payload == args.end() ? "null" : payload->dump());
    return resolved(nullptr);
  }
  if (command == "plugin:dialog|message") {
    const std::string title = text_arg(args, "title");
    return resolved(app.page_message_box(title.empty() ? std::string(app_lib::shell::kProductName) : title,
                                         text_arg(args, "message"), text_arg(args, "kind"),
                                         text_arg(args, "buttons")));
  }
  if (command == "plugin:notification|is_permission_granted") return resolved(true);
  if (command == "plugin:notification|request_permission" || command == "plugin:notification|permission_state")
    return resolved("granted");
  if (command == "plugin:notification|notify" || command == "plugin:notification|show") {
    const json& options = args.contains("options") && args["options"].is_object() ? args["options"] : args;
    app.notify(text_arg(options, "title"), text_arg(options, "body"));
    return resolved(nullptr);
  }
  if (command == "plugin:opener|open_url") {
    const std::string url = text_arg(args, "url");
    if (auto allowed = app_lib::shell::check_open_url(url); !allowed) return rejected(400, allowed.error());
    app.record_opened(url);
    return resolved(nullptr);
  }
  if (command == "plugin:opener|reveal_item_in_dir") {
    const std::string path = text_arg(args, "path");
    if (path.empty()) return rejected(400, "missing required key path");
    app.record_opened(path);
    return resolved(nullptr);
  }
  if (command == "plugin:os|platform") return resolved("linux");
  if (command == "plugin:os|family") return resolved("unix");
  if (command == "plugin:os|exe_extension") return resolved("");
  if (command == "plugin:os|locale") return resolved("en-US");
  return std::nullopt;
}

// The raw body of save_file: the page sends the bytes with its own headers.
bool is_raw_call(const httplib::Request& request) {
  return request.has_header("x-filename") || request.get_header_value("Content-Type") == "application/octet-stream";
}

app_lib::surface::Payload payload_of(const httplib::Request& request) {
  if (!is_raw_call(request)) return app_lib::surface::JsonText{request.body.empty() ? "{}" : request.body};
  app_lib::commands::RawBody raw;
  raw.bytes.assign(request.body.begin(), request.body.end());
  for (const auto& [name, value] : request.headers) raw.headers.emplace_back(name, value);
  return raw;
}

Answer call_command(const std::shared_ptr<BridgeApp>& app, const std::string& command,
                    const httplib::Request& request) {
  auto answer = std::make_shared<std::promise<Answer>>();
  auto settled = answer->get_future();
  app_lib::surface::Reply reply([answer](bool ok, std::string json_text) {
    if (ok) {
      answer->set_value({200, std::move(json_text), true});
      return;
    }
    // The window rejects with the JSON value; in this program always a text.
    json value = json::parse(json_text, nullptr, false);
    answer->set_value(rejected(400, value.is_string() ? value.get<std::string>() : json_text));
  });
  app_lib::surface::Call call{command, payload_of(request), std::move(reply), app, &app->state()};
  if (!app_lib::surface::invoke_handler(std::move(call)))
    return rejected(404, app_lib::surface::command_not_found(command));
  if (settled.wait_for(kCallDeadline) != std::future_status::ready)
    return rejected(504, command + ": no answer within " + std::to_string(kCallDeadline.count()) + " s");
  return settled.get();
}

void send(httplib::Response& response, const Answer& answer) {
  response.status = answer.status;
  response.set_header("Cache-Control", "no-store");
  // The HTTP library compresses answers of the types it knows by name, with
  // brotli at its slowest setting when the browser accepts it: seconds for a
  // list of ten thousand tasks, which the window hands over as they are. A
  // JSON type named with its charset is not one of those names.
  response.set_content(answer.body, answer.json_body ? "application/json; charset=utf-8" : "text/plain; charset=utf-8");
}

// One event as a server-sent event: its name, and its JSON on one line.
std::string sse_frame(const qiro_test_bridge::Event& event) {
  return "event: " + event.name + "\ndata: " + event.payload_json + "\n\n";
}

void serve_events(const std::shared_ptr<BridgeApp>& app, httplib::Response& response) {
  response.set_header("Cache-Control", "no-store");
  auto next = std::make_shared<std::size_t>(app->events().end());
  response.set_chunked_content_provider("text/event-stream", [app, next](std::size_t, httplib::DataSink& sink) {
    // A first comment opens the stream at once, so the page's EventSource
    // reports it open before any event comes.
    if (*next == app->events().end()) {
      static constexpr std::string_view kHello = ": connected\n\n";
      if (!sink.write(kHello.data(), kHello.size())) return false;
    }
    while (!app->events().closed() && sink.is_writable()) {
      auto events = app->events().after(*next, std::chrono::seconds(5));
      std::string frames;
      for (const auto& event : events) frames += sse_frame(event);
      *next += events.size();
      if (frames.empty()) frames = ": idle\n\n";  // finds a stream the page closed
      if (!sink.write(frames.data(), frames.size())) return false;
    }
    sink.done();
    return true;
  });
}

void serve_test_routes(httplib::Server& server, const std::shared_ptr<BridgeApp>& app) {
  server.Post("/_test/dialogs", [app](const httplib::Request& request, httplib::Response& response) {
    json body = json::parse(request.body, nullptr, false);
    json list = body.is_array() ? body : json::array({body});
    std::vector<app_lib::shell::DialogAnswer> answers;
    for (const auto& item : list) {
      auto answer = app_lib::shell::dialog_answer_from_json(item);
      if (!answer) return send(response, rejected(400, answer.error()));
      answers.push_back(std::move(*answer));
    }
    for (auto& answer : answers) app->answers().push(std::move(answer));
    send(response, resolved(nullptr));
  });
  server.Get("/_test/dialogs", [app](const httplib::Request&, httplib::Response& response) {
    send(response, resolved(app->dialogs()));
  });
  server.Get("/_test/opened", [app](const httplib::Request&, httplib::Response& response) {
    send(response, resolved(app->opened()));
  });
  server.Get("/_test/notifications", [app](const httplib::Request&, httplib::Response& response) {
    send(response, resolved(app->notifications()));
  });
}

void serve_interface(httplib::Server& server, const std::filesystem::path& dist) {
  // The HTTP library would compress every script and style sheet with brotli
  // at its slowest setting for a browser that accepts it, seconds a page on
  // a sanitizer build; over loopback the bytes cost nothing. It has no switch
  // for that, so the request reaching it accepts no encoding: the request is
  // the server's own object, handed on as const.
  server.set_pre_routing_handler([](const httplib::Request& request, httplib::Response&) {
    const_cast<httplib::Request&>(request).headers.erase("Accept-Encoding");
    return httplib::Server::HandlerResponse::Unhandled;
  });
  server.set_mount_point("/", dist.string());
  server.set_file_request_handler([](const httplib::Request&, httplib::Response& response) {
    response.set_header("Cache-Control", "no-store");
  });
  // A plain path ("/verify-email?token=…", as the mails link) gets the page,
  // which turns it into its hash route.
  server.Get(R"(/.*)", [dist](const httplib::Request&, httplib::Response& response) {
    std::ifstream file(dist / "index.html", std::ios::binary);
    if (!file) return send(response, rejected(404, "no index.html in " + dist.string()));
    std::string page((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    response.set_header("Cache-Control", "no-store");
    response.set_content(page, "text/html");
  });
}

}  // namespace

int main(int argc, char** argv) {
  Settings settings;
  if (auto problem = parse(argc, argv, settings)) {
    std::cerr << "qiro-test-bridge: " << *problem << "\n" << kUsage;
    return 2;
  }
  auto folder = data_folder(settings);
  if (!folder) {
    std::cerr << "qiro-test-bridge: " << folder.error() << "\n";
    return 1;
  }
  isolate(*folder);
  // The serving threads inherit the mask, so only sigwait below sees these.
  sigset_t stop_signals;
  sigemptyset(&stop_signals);
  sigaddset(&stop_signals, SIGINT);
  sigaddset(&stop_signals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stop_signals, nullptr);

  calyra_core::sql::configure_sqlite_library();
  auto api = app_lib::commands::ApiClient::with_base_url(settings.server);
  if (!api) {
    std::cerr << "qiro-test-bridge: " << api.error() << "\n";
    return 1;
  }
  auto runtime = std::make_shared<calyra_app_shared::runtime::Runtime>();
  auto tasks = settings.sync_interval ? app_lib::commands::default_background_tasks(*settings.sync_interval)
                                      : app_lib::commands::default_background_tasks();
  // Never destroyed, as in the application: tasks still running at exit may
  // reach it, and the process ends with _exit below.
  auto* state = new app_lib::commands::AppState(std::move(*api), runtime, std::move(tasks));
  auto app = std::make_shared<BridgeApp>(*state, *folder);
  (void)app_lib::startup::setup_app(app);

  httplib::Server server;
  server.new_task_queue = [] { return new httplib::ThreadPool(64); };
  server.set_payload_max_length(80 * 1024 * 1024);
  server.Get("/events", [app](const httplib::Request&, httplib::Response& response) { serve_events(app, response); });
  server.Post(R"(/invoke/(.+))", [app](const httplib::Request& request, httplib::Response& response) {
    const std::string command = request.matches[1];
    if (command.starts_with("plugin:")) {
      if (auto answer = plugin_command(*app, command, request.body)) return send(response, *answer);
      return send(response, rejected(404, app_lib::shell::command_not_found(command)));
    }
    send(response, call_command(app, command, request));
  });
  serve_test_routes(server, app);
  if (settings.dist) serve_interface(server, *settings.dist);

  const int port = settings.port == 0 ? server.bind_to_any_port("127.0.0.1") : settings.port;
  if (port <= 0 || (settings.port != 0 && !server.bind_to_port("127.0.0.1", port))) {
    std::cerr << "qiro-test-bridge: cannot listen on 127.0.0.1\n";
    return 1;
  }
  std::thread serving([&server] { server.listen_after_bind(); });
  std::cout << "http://127.0.0.1:" << port << std::endl;

  int received = 0;
  sigwait(&stop_signals, &received);
  app->events().close();
  server.stop();
  serving.join();
  app_lib::commands::end_session(*state);
  std::fflush(nullptr);
  _exit(0);
}
