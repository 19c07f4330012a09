/*
 * Opens URIs and folders through the desktop and shows message boxes and file choosers, handing
 * each dialog's outcome to a callback. The dialogs do not block: a heap copy of the callback
 * travels as signal data, and the response handler takes it back, frees it and calls it once the
 * dialog is dropped. Folder reveal asks the file manager over D-Bus first and falls back to
 * opening a folder by URI. When QIRO_TEST_CONTROL is defined, a shared queue of scripted answers
 * can replace the dialogs; the callback then runs before the show function returns.
 */
#include "app_lib/gtk/system_services.h"

#include <memory>
#include <system_error>

#include <gio/gio.h>

namespace app_lib::gtk {
namespace {

#ifdef QIRO_TEST_CONTROL
// Main-thread only, like the dialogs it stands in for.
std::shared_ptr<shell::DialogAnswers>& scripted_dialogs() {
  // Null until answer_dialogs_from sets it, and null means the real dialogs are shown. It is
  // returned by reference so that the setter can assign through it.
  static std::shared_ptr<shell::DialogAnswers> answers;
  return answers;
}

// No queued answer and an answer without a path both come out as nullopt, the same value a
// cancelled chooser gives.
std::optional<commands::FileChoice> scripted_choice(shell::DialogKind kind) {
  auto answer = scripted_dialogs()->take(kind);
  if (!answer || !answer->path) return std::nullopt;
  return commands::FileChoice{*answer->path};
}
#endif

// Takes ownership of `error`: the message is copied out before the free, so the caller must not
// touch the pointer afterwards. A null error still yields a text.
std::string take_error(GError* error) {
  std::string text = error ? error->message : "unknown error";
  if (error) g_error_free(error);
  return text;
}

void add_filters(GtkFileChooser* chooser, const std::vector<commands::DialogFilter>& filters) {
  for (const auto& filter : filters) {
    // A new filter carries a floating reference that the chooser takes over when it is added, so
    // there is no unref here.
    GtkFileFilter* gtk_filter = gtk_file_filter_new();
    gtk_file_filter_set_name(gtk_filter, filter.name.c_str());
    // Extensions come without a dot: "pdf" becomes the pattern "*.pdf".
    for (const auto& extension : filter.extensions) gtk_file_filter_add_pattern(gtk_filter, ("*." + extension).c_str());
    gtk_file_chooser_add_filter(chooser, gtk_filter);
  }
}

using ChoiceDone = std::function<void(std::optional<commands::FileChoice>)>;

// Takes over the caller's reference to `native`; the response handler drops it. `done` must
// outlive this call, because show returns before the user has chosen, so it is moved to the heap.
void run_chooser(GtkFileChooserNative* native, ChoiceDone done) {
  auto* callback = new ChoiceDone(std::move(done));
  g_signal_connect(native, "response", G_CALLBACK(+[](GtkNativeDialog* dialog, gint response, gpointer data) {
                     // Owning the callback from the first line frees it on every way out of the
                     // handler.
                     std::unique_ptr<ChoiceDone> done(static_cast<ChoiceDone*>(data));
                     std::optional<commands::FileChoice> choice;
                     if (response == GTK_RESPONSE_ACCEPT) {
                       // The chooser returns a new reference, which is released once choice_of has
                       // copied the path or URI out.
                       GFile* file = gtk_file_chooser_get_file(GTK_FILE_CHOOSER(dialog));
                       choice = choice_of(file);
                       if (file) g_object_unref(file);
                     }
                     // The choice already holds its own copy, so the dialog can go before `done`
                     // runs, and `done` may open another one.
                     g_object_unref(dialog);
                     (*done)(std::move(choice));
                   }),
                   callback);
  gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(native), TRUE);
  gtk_native_dialog_show(GTK_NATIVE_DIALOG(native));
}

std::string file_uri(const std::filesystem::path& path) {
  GFile* file = g_file_new_for_path(path.c_str());
  char* uri = g_file_get_uri(file);
  std::string text = uri;
  g_free(uri);
  g_object_unref(file);
  return text;
}

}  // namespace

std::optional<commands::FileChoice> choice_of(GFile* file) {
  if (!file) return std::nullopt;
  // A file with a local path is returned as a filesystem path; one without, such as some remote
  // locations, falls through to its URI as a string.
  if (char* path = g_file_get_path(file)) {
    std::filesystem::path local(path);
    g_free(path);
    return local;
  }
  char* uri = g_file_get_uri(file);
  std::string remote(uri);
  g_free(uri);
  return remote;
}

std::expected<void, std::string> open_uri(std::string_view uri) {
  GError* error = nullptr;
  // The view need not end in a NUL, which the C call requires; the temporary string lives until
  // the call has returned.
  if (!g_app_info_launch_default_for_uri(std::string(uri).c_str(), nullptr, &error))
    return std::unexpected(take_error(error));
  return {};
}

std::expected<void, std::string> open_path(const std::filesystem::path& path) { return open_uri(file_uri(path)); }

std::expected<void, std::string> reveal_path(const std::filesystem::path& path) {
  const std::string item_uri = file_uri(path);

  GError* error = nullptr;
  if (GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error)) {
    // The "^as" format reads a null-terminated array of strings, so the closing nullptr is what
    // ends the list.
    const char* items[] = {item_uri.c_str(), nullptr};
    // Blocks the calling thread for up to 5000 ms while the file manager answers.
    GVariant* reply = g_dbus_connection_call_sync(
        bus, "org.freedesktop.FileManager1", "/org/freedesktop/FileManager1", "org.freedesktop.FileManager1",
        "ShowItems", g_variant_new("(^ass)", items, ""), nullptr, G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, &error);
    g_object_unref(bus);
    if (reply) {
      g_variant_unref(reply);
      return {};
    }
  }
  // Reached when there is no session bus or the call failed. The D-Bus error is dropped because
  // the fallback below reports its own result.
  if (error) g_error_free(error);
  // A path that cannot be looked at is taken as no folder: its parent's
  // opening then reports what is wrong.
  std::error_code unreadable;
  // For "/home/u/notes.txt" this opens "/home/u"; a directory is opened itself.
  return open_path(std::filesystem::is_directory(path, unreadable) ? path : path.parent_path());
}

GtkButtonsType buttons_named(std::string_view name) {
  // Names are matched exactly, and one that is not listed gets the single OK button.
  if (name == "OkCancel") return GTK_BUTTONS_OK_CANCEL;
  if (name == "YesNo" || name == "YesNoCancel") return GTK_BUTTONS_YES_NO;
  return GTK_BUTTONS_OK;
}

commands::MessageKind kind_named(std::string_view name) {
  if (name == "warning") return commands::MessageKind::warning;
  if (name == "error") return commands::MessageKind::error;
  return commands::MessageKind::info;
}

void show_message_box(GtkWindow* parent, std::string_view title, std::string_view message,
                      commands::MessageKind kind, GtkButtonsType buttons, std::function<void(bool)> done) {
#ifdef QIRO_TEST_CONTROL
  // Without a queued answer the box counts as not confirmed.
  if (scripted_dialogs()) {
    auto answer = scripted_dialogs()->take(shell::DialogKind::message);
    return done(answer && answer->confirmed);
  }
#endif
  GtkMessageType type = kind == commands::MessageKind::warning ? GTK_MESSAGE_WARNING
                        : kind == commands::MessageKind::error ? GTK_MESSAGE_ERROR
                                                                : GTK_MESSAGE_INFO;
  // The message goes in as an argument to "%s", so a percent sign in it is shown as text and not
  // read as a format.
  GtkWidget* dialog = gtk_message_dialog_new(parent, GtkDialogFlags(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT), type, buttons,
                                             "%s", std::string(message).c_str());
  gtk_window_set_title(GTK_WINDOW(dialog), std::string(title).c_str());
  auto* callback = new std::function<void(bool)>(std::move(done));
  g_signal_connect(dialog, "response", G_CALLBACK(+[](GtkDialog* box, gint response, gpointer data) {
                     // As in run_chooser, the handler owns the callback. OK and Yes give true; No,
                     // Cancel and closing the window give false.
                     std::unique_ptr<std::function<void(bool)>> done(static_cast<std::function<void(bool)>*>(data));
                     gtk_widget_destroy(GTK_WIDGET(box));
                     (*done)(response == GTK_RESPONSE_OK || response == GTK_RESPONSE_YES);
                   }),
                   callback);
  gtk_widget_show(dialog);
}

void show_save_dialog(GtkWindow* parent, const commands::SaveDialog& dialog, ChoiceDone done) {
#ifdef QIRO_TEST_CONTROL
  if (scripted_dialogs()) return done(scripted_choice(shell::DialogKind::save));
#endif
  GtkFileChooserNative* native =
      gtk_file_chooser_native_new(nullptr, parent, GTK_FILE_CHOOSER_ACTION_SAVE, nullptr, nullptr);
  GtkFileChooser* chooser = GTK_FILE_CHOOSER(native);
  // Makes the chooser itself ask before an existing file is picked, so a returned choice has
  // already been confirmed.
  gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
  if (!dialog.default_name.empty()) gtk_file_chooser_set_current_name(chooser, dialog.default_name.c_str());
  add_filters(chooser, dialog.filters);
  run_chooser(native, std::move(done));
}

void show_pick_dialog(GtkWindow* parent, const commands::PickDialog& dialog, ChoiceDone done) {
#ifdef QIRO_TEST_CONTROL
  if (scripted_dialogs()) return done(scripted_choice(shell::DialogKind::open));
#endif
  GtkFileChooserNative* native =
      gtk_file_chooser_native_new(nullptr, parent, GTK_FILE_CHOOSER_ACTION_OPEN, nullptr, nullptr);
  add_filters(GTK_FILE_CHOOSER(native), dialog.filters);
  run_chooser(native, std::move(done));
}

#ifdef QIRO_TEST_CONTROL
// Passing null brings the real dialogs back.
void answer_dialogs_from(std::shared_ptr<shell::DialogAnswers> answers) { scripted_dialogs() = std::move(answers); }
#endif

}  // namespace app_lib::gtk
