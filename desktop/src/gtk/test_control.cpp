/*
 * Lets a harness drive the program over a Unix socket with one JSON request per line and one reply
 * line for each. A connection loops from read_next to answer, through a reply, and back to
 * read_next, so a single read is pending at a time and replies keep the order of requests.
 * Evaluating a script and taking a snapshot finish later and resume the loop from their callbacks.
 * Connections hold the shared state weakly, so destroying the TestControl ends them at their next
 * line. While it listens, the program's dialogs take their answers from the queue that the
 * "dialog" command fills.
 */
#include "app_lib/gtk/test_control.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <gio/gunixsocketaddress.h>
#include <nlohmann/json.hpp>

#include "app_lib/gtk/page_script.h"
#include "app_lib/gtk/system_services.h"
#include "app_lib/shell/dialog_answers.h"

namespace app_lib::gtk {

// Shared so that a connection can hold a weak reference and notice when the TestControl has gone.
// The window is borrowed and must outlive the state.
struct TestControl::State : std::enable_shared_from_this<TestControl::State> {
  MainWindow* window = nullptr;
  // The answers of the "dialog" command; the window's dialogs take them
  // (and cancel without one) while the harness listens.
  std::shared_ptr<shell::DialogAnswers> dialogs = std::make_shared<shell::DialogAnswers>();
  GSocketService* service = nullptr;
  std::string path;
};

namespace {

using nlohmann::json;

// Allocated in on_incoming and freed in close_connection. It owns a reference to both the socket
// and the line reader, and is passed as a raw pointer through the callbacks in between.
struct Connection {
  std::weak_ptr<TestControl::State> state;
  GSocketConnection* socket;
  GDataInputStream* lines;
};

void read_next(Connection* connection);

// Ends the life of `connection`; a caller must neither touch it nor call read_next with it
// afterwards.
void close_connection(Connection* connection) {
  g_object_unref(connection->lines);
  g_object_unref(connection->socket);
  delete connection;
}

// Writes synchronously. The newline marks the end of a reply, so `text` must not contain a raw
// one; dumped JSON does not, since it escapes newlines inside strings.
void write_line(Connection* connection, const std::string& text) {
  std::string line = text + "\n";
  GOutputStream* out = g_io_stream_get_output_stream(G_IO_STREAM(connection->socket));
  g_output_stream_write_all(out, line.data(), line.size(), nullptr, nullptr, nullptr);
}

void snapshot(Connection* connection, MainWindow& window) {
  webkit_web_view_get_snapshot(
      window.web_view(), WEBKIT_SNAPSHOT_REGION_VISIBLE, WEBKIT_SNAPSHOT_OPTIONS_NONE, nullptr,
      [](GObject* view, GAsyncResult* result, gpointer data) {
        auto* connection = static_cast<Connection*>(data);
        GError* error = nullptr;
        cairo_surface_t* surface = webkit_web_view_get_snapshot_finish(WEBKIT_WEB_VIEW(view), result, &error);
        // The failure path also has to resume reading, or the connection would stay open and never
        // take another request.
        if (!surface) {
          write_line(connection, json{{"error", error ? error->message : "no snapshot"}}.dump());
          if (error) g_error_free(error);
          return read_next(connection);
        }
        std::string png;
        // Cairo hands over the PNG in pieces, which the callback appends to `png` in order.
        cairo_surface_write_to_png_stream(
            surface,
            [](void* closure, const unsigned char* bytes, unsigned int length) {
              static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(bytes), length);
              return CAIRO_STATUS_SUCCESS;
            },
            &png);
        cairo_surface_destroy(surface);
        // JSON text cannot carry raw bytes, so the image goes out as base64, four characters for
        // three bytes: 3000 bytes become 4000.
        gchar* encoded = g_base64_encode(reinterpret_cast<const guchar*>(png.data()), png.size());
        write_line(connection, json{{"ok", {{"png", encoded}}}}.dump());
        g_free(encoded);
        read_next(connection);
      },
      connection);
}

void answer(Connection* connection, const std::string& line) {
  // The locked pointer keeps the state alive for the rest of this call, even after the connection
  // itself is deleted.
  auto state = connection->state.lock();
  if (!state) return close_connection(connection);
  // With exceptions turned off, malformed text gives a discarded value that is not an object. The
  // command is then empty and the harness gets the "unknown command" reply.
  json request = json::parse(line, nullptr, false);
  std::string command = request.is_object() ? request.value("command", "") : "";
  if (command == "eval") {
    std::string script = request.value("script", "");
    // The next read starts once the script has delivered its result, so a following command cannot
    // overtake it.
    return run_page_script(state->window->web_view(), script, [connection](std::string result) {
      write_line(connection, result);
      read_next(connection);
    });
  }
  if (command == "snapshot") return snapshot(connection, *state->window);
  if (command == "dialog") {
    auto queued = shell::dialog_answer_from_json(request);
    // Moving the answer out leaves `queued` still holding a value, so the test on the next line
    // picks the right reply.
    if (queued) state->dialogs->push(std::move(*queued));
    write_line(connection, queued ? json{{"ok", nullptr}}.dump() : json{{"error", queued.error()}}.dump());
    return read_next(connection);
  }
  if (command == "quit") {
    // The reply has to go out before the connection is closed. The window's closing is posted
    // instead of run inside this handler, and the lambda carries the window pointer, not the
    // connection.
    write_line(connection, R"({"ok":null})");
    close_connection(connection);
    state->window->post([window = state->window] { window->close(); });
    return;
  }
  write_line(connection, R"({"error":"unknown command"})");
  read_next(connection);
}

void read_next(Connection* connection) {
  g_data_input_stream_read_line_async(
      connection->lines, G_PRIORITY_DEFAULT, nullptr,
      [](GObject* source, GAsyncResult* result, gpointer data) {
        auto* connection = static_cast<Connection*>(data);
        gsize length = 0;
        char* line = g_data_input_stream_read_line_finish(G_DATA_INPUT_STREAM(source), result, &length, nullptr);
        // A null line means end of stream or a read error, and both end the connection.
        if (!line) return close_connection(connection);
        // The explicit length keeps NUL bytes that may occur inside the line.
        std::string text(line, length);
        g_free(line);
        answer(connection, text);
      },
      connection);
}

// The service gives up its reference to the socket after the signal, so the connection takes its
// own. TRUE stops further handlers for this socket.
gboolean on_incoming(GSocketService*, GSocketConnection* socket, GObject*, gpointer data) {
  auto* state = static_cast<TestControl::State*>(data);
  auto* connection = new Connection{state->weak_from_this(), G_SOCKET_CONNECTION(g_object_ref(socket)), nullptr};
  connection->lines = g_data_input_stream_new(g_io_stream_get_input_stream(G_IO_STREAM(socket)));
  read_next(connection);
  return TRUE;
}

// Removes what is at `path` when it is a socket (one a harness left); any
// other file is not the harness's to delete. Empty when the path is free.
std::string clear_stale_socket(const std::string& path) {
  struct stat st {};
  // lstat looks at the entry itself, so a symbolic link is refused as a non-socket and not
  // followed. A failed lookup counts as a free path, and binding then reports any real trouble.
  if (::lstat(path.c_str(), &st) != 0) return {};
  if (!S_ISSOCK(st.st_mode)) return path + " exists and is not a socket";
  // ENOENT means that something else removed the socket in the meantime, which is just as good.
  if (::unlink(path.c_str()) != 0 && errno != ENOENT) return path + ": " + std::strerror(errno);
  return {};
}

}  // namespace

std::expected<std::unique_ptr<TestControl>, std::string> TestControl::listen(MainWindow& window,
                                                                             const std::string& socket_path) {
  auto state = std::make_shared<State>();
  state->window = &window;
  state->path = socket_path;
  if (auto refused = clear_stale_socket(socket_path); !refused.empty()) return std::unexpected(refused);
  state->service = g_socket_service_new();
  GSocketAddress* address = g_unix_socket_address_new(socket_path.c_str());
  GError* error = nullptr;
  // The socket drives the whole program (its scripts run in the page): it
  // is the user's alone from the moment it exists, whatever the umask.
  const mode_t umask_before = ::umask(0177);
  // Binding creates the socket file, and the mask gives it mode 0777 & ~0177 = 0600. The mask
  // belongs to the whole process, so it is put back straight after the call.
  gboolean bound = g_socket_listener_add_address(G_SOCKET_LISTENER(state->service), address, G_SOCKET_TYPE_STREAM,
                                                 G_SOCKET_PROTOCOL_DEFAULT, nullptr, nullptr, &error);
  ::umask(umask_before);
  if (bound) (void)::chmod(socket_path.c_str(), 0600);
  g_object_unref(address);
  if (!bound) {
    std::string text = error->message;
    g_error_free(error);
    g_object_unref(state->service);
    state->service = nullptr;
    return std::unexpected(text);
  }
  // The handler gets a plain pointer, valid because the destructor stops the service before
  // releasing the state. It is connected before the start so that no connection arrives without
  // it.
  g_signal_connect(state->service, "incoming", G_CALLBACK(on_incoming), state.get());
  g_socket_service_start(state->service);
  // Done last, so a failed listen leaves the real dialogs in place.
  answer_dialogs_from(state->dialogs);
  return std::unique_ptr<TestControl>(new TestControl(std::move(state)));
}

TestControl::TestControl(std::shared_ptr<State> state) : state_(std::move(state)) {}

TestControl::~TestControl() {
  // The real dialogs return first, then the listener closes, and the socket file is removed once
  // nothing listens on it.
  answer_dialogs_from(nullptr);
  if (state_->service) {
    g_socket_service_stop(state_->service);
    g_socket_listener_close(G_SOCKET_LISTENER(state_->service));
    g_object_unref(state_->service);
  }
  (void)clear_stale_socket(state_->path);
}

// Null without an error means the option was not given. The first match wins:
// "--test-control=/tmp/q.sock" listens on "/tmp/q.sock".
std::expected<std::unique_ptr<TestControl>, std::string> test_control_from_arguments(MainWindow& window, int argc,
                                                                                     char** argv) {
  constexpr std::string_view kOption = "--test-control=";
  for (int i = 1; i < argc; ++i) {
    std::string_view argument = argv[i];
    if (argument.starts_with(kOption)) return TestControl::listen(window, std::string(argument.substr(kOption.size())));
  }
  return nullptr;
}

}  // namespace app_lib::gtk
