// What the shell asks of the desktop: the default handler of a link, the
// file manager, message boxes and file choosers. Main-thread only, except
// where a function says otherwise.
#pragma once

#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include <gtk/gtk.h>

#include "app_lib/commands/app_handle.h"
#ifdef QIRO_TEST_CONTROL
#include <memory>

#include "app_lib/shell/dialog_answers.h"
#endif

namespace app_lib::gtk {

// Hands `uri` to the system's default handler (no shell is run). Any thread.
std::expected<void, std::string> open_uri(std::string_view uri);

// Opens the file or folder at `path` with its default handler (a folder in
// the file manager). Any thread.
std::expected<void, std::string> open_path(const std::filesystem::path& path);

// Asks the file manager (org.freedesktop.FileManager1.ShowItems) to show
// `path` selected; when it cannot, opens the folder holding it. Any thread.
std::expected<void, std::string> reveal_path(const std::filesystem::path& path);

// The buttons of a message box, as the page names them: "Ok", "OkCancel",
// "YesNo", "YesNoCancel" (anything else: "Ok").
GtkButtonsType buttons_named(std::string_view name);
commands::MessageKind kind_named(std::string_view name);

// Shows a modal message box over `parent` and calls `done(confirmed)` when
// it is answered; confirmed is true for OK and Yes.
void show_message_box(GtkWindow* parent, std::string_view title, std::string_view message,
                      commands::MessageKind kind, GtkButtonsType buttons, std::function<void(bool)> done);

// A file a chooser answered, as the handle reports it: its local path, else
// (a file of a remote location, which has none) its URI; nothing without a
// file.
std::optional<commands::FileChoice> choice_of(GFile* file);

// A native file chooser (portal-aware); calls `done` with the choice or
// nothing when cancelled.
void show_save_dialog(GtkWindow* parent, const commands::SaveDialog& dialog,
                      std::function<void(std::optional<commands::FileChoice>)> done);
void show_pick_dialog(GtkWindow* parent, const commands::PickDialog& dialog,
                      std::function<void(std::optional<commands::FileChoice>)> done);

#ifdef QIRO_TEST_CONTROL
// Test builds only, for the test-control harness: from this call on, every
// message box and file chooser above takes the oldest answer of its kind
// queued in `answers` and calls `done` with it at once, or is cancelled at
// once when none is queued (a message box answers false, a chooser
// nothing); none is ever shown. Null restores the real dialogs.
void answer_dialogs_from(std::shared_ptr<shell::DialogAnswers> answers);
#endif

}  // namespace app_lib::gtk
