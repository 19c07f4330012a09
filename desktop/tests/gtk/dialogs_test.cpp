// The shell's dialogs under the virtual X server, answered as a user would:
// the page's message box and the handle's save and pick choosers.
#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <string>

#include "app_lib/gtk/system_services.h"
#include "gtk/support/window_fixture.h"

namespace app_lib::gtk::testing {
namespace {

using nlohmann::json;
using Choice = std::optional<commands::FileChoice>;

// Each dialog test opens a real GTK dialog and answers it from a DialogAnswerer callback, which is
// handed a window and returns true once it has responded, or false to be called again later. The
// message box is opened by a script in the page, and its answer comes back as the command's
// result. The save and pick choosers are called directly and report through a callback, so those
// tests spin the main loop until it has run. In both cases the answerer is created before the
// dialog opens.
class DialogTest : public ::testing::Test {
 protected:
  TestWindow page;
};

// Reads the widget's own visible flag, so a dialog that is built but not yet shown is left for a
// later call.
bool is_shown(GtkWindow* window) { return gtk_widget_get_visible(GTK_WIDGET(window)); }

TEST_F(DialogTest, MessageBoxIsTrueForOkAndYesOnly) {
  struct Case {
    std::string buttons;
    GtkResponseType response;
    bool confirmed;
  };
  const Case cases[] = {
      {"OkCancel", GTK_RESPONSE_OK, true},
      {"OkCancel", GTK_RESPONSE_CANCEL, false},
      {"OkCancel", GTK_RESPONSE_DELETE_EVENT, false},  // Escape, or closed by the window manager
      {"YesNo", GTK_RESPONSE_YES, true},
      {"YesNo", GTK_RESPONSE_NO, false},
      {"Ok", GTK_RESPONSE_OK, true},
  };
  for (const auto& c : cases) {
    json shown;
    DialogAnswerer answerer([&](GtkWindow* window) {
      if (!GTK_IS_MESSAGE_DIALOG(window) || !is_shown(window)) return false;
      gchar* text = nullptr;
      // For a string property this hands back a newly allocated copy, hence the g_free below.
      g_object_get(window, "text", &text, nullptr);
      // Recorded before the response, after which the dialog may be gone. A delete event has no
      // button of its own, so has_button counts as true for that case.
      shown = {{"text", text ? text : ""},
               {"title", gtk_window_get_title(window)},
               {"over_the_window", gtk_window_get_transient_for(window) == page.window().window()},
               {"modal", gtk_window_get_modal(window) != FALSE},
               {"has_button", c.response == GTK_RESPONSE_DELETE_EVENT ||
                                  gtk_dialog_get_widget_for_response(GTK_DIALOG(window), c.response) != nullptr}};
      g_free(text);
      gtk_dialog_response(GTK_DIALOG(window), c.response);
      return true;
    });
    json arguments = {{"message", "Delete “Groceries”?"}, {"title", "Qirō"}, {"kind", "warning"},
                      {"buttons", c.buttons}};
    // The dumped JSON doubles as a JavaScript literal, with its quoting already done.
    auto result = page.run("return await window.__QIRO_IPC__.invoke('plugin:dialog|message', " + arguments.dump() +
                           ");");
    EXPECT_EQ(result["ok"], c.confirmed) << c.buttons << " answered " << c.response << ": " << result.dump();
    // If no message box was ever matched, shown is still null and this comparison fails too.
    EXPECT_EQ(shown, (json{{"text", "Delete “Groceries”?"}, {"title", "Qirō"}, {"over_the_window", true},
                           {"modal", true}, {"has_button", true}}))
        << c.buttons;
  }
  EXPECT_TRUE(page.commands().empty()) << "the shell answers the message box itself";
}

// Answers the next file chooser: once it shows `folder` (and, picking, has
// `file` selected), accepts it, or cancels it.
DialogAnswerer answer_chooser(const std::filesystem::path& folder, std::optional<std::filesystem::path> file,
                              bool accept) {
  // The asked flag lives in the closure and carries over between calls. The paths are copied in
  // because the answerer outlives this function's reference parameters.
  return DialogAnswerer([folder, file, accept, asked = false](GtkWindow* window) mutable {
    if (!GTK_IS_FILE_CHOOSER_DIALOG(window) || !is_shown(window)) return false;
    GtkFileChooser* chooser = GTK_FILE_CHOOSER(window);
    if (!asked) {
      // Both settle asynchronously, after the folder has been read.
      if (file)
        gtk_file_chooser_set_filename(chooser, file->c_str());
      else
        gtk_file_chooser_set_current_folder(chooser, folder.c_str());
      asked = true;
      return false;
    }
    // Picking inbox.eml, the first call only sets the name; later calls return false until the
    // chooser reports that full path. Responding sooner could accept with nothing selected.
    gchar* shown = file ? gtk_file_chooser_get_filename(chooser) : gtk_file_chooser_get_current_folder(chooser);
    bool ready = shown && std::filesystem::path(shown) == (file ? *file : folder);
    g_free(shown);
    if (!ready) return false;
    gtk_dialog_response(GTK_DIALOG(window), accept ? GTK_RESPONSE_ACCEPT : GTK_RESPONSE_CANCEL);
    return true;
  });
}

TEST_F(DialogTest, SaveDialogAnswersThePathInTheChosenFolderOrNothing) {
  TempFolder folder;
  for (bool accept : {true, false}) {
    // The outer optional tells whether the callback ran, the inner one whether a file was chosen,
    // so a cancel still ends the wait.
    std::optional<Choice> answered;
    auto answerer = answer_chooser(folder.path(), std::nullopt, accept);
    show_save_dialog(page.window().window(), commands::SaveDialog{"notes.md", {{"Markdown", {"md"}}}},
                     [&](Choice choice) { answered = std::move(choice); });
    ASSERT_TRUE(spin_until([&] { return answered.has_value(); })) << "the chooser was not answered";
    if (accept)
      EXPECT_EQ(*answered, Choice(folder.path() / "notes.md"));
    else
      EXPECT_EQ(*answered, Choice()) << "cancelled";
  }
}

TEST_F(DialogTest, PickDialogAnswersTheSelectedFileOrNothing) {
  TempFolder folder;
  auto file = folder.path() / "inbox.eml";
  // The temporary stream closes at the end of this statement, so the file is on disk before the
  // chooser looks for it.
  std::ofstream(file) << "Subject: hi\n";
  for (bool accept : {true, false}) {
    std::optional<Choice> answered;
    auto answerer = answer_chooser(folder.path(), file, accept);
    show_pick_dialog(page.window().window(), commands::PickDialog{},
                     [&](Choice choice) { answered = std::move(choice); });
    ASSERT_TRUE(spin_until([&] { return answered.has_value(); })) << "the chooser was not answered";
    EXPECT_EQ(*answered, accept ? Choice(file) : Choice());
  }
}

// A portal may answer a location that is no local file; the handle then
// reports its URI.
TEST(FileChoice, IsThePathElseTheUri) {
  // The space shows the difference in form: a local path stays unescaped, while the URI keeps its
  // %20.
  GFile* local = g_file_new_for_path("/tmp/a b/notes.md");
  GFile* remote = g_file_new_for_uri("sftp://host.example/a%20b/notes.md");
  EXPECT_EQ(choice_of(local), Choice(std::filesystem::path("/tmp/a b/notes.md")));
  EXPECT_EQ(choice_of(remote), Choice(std::string("sftp://host.example/a%20b/notes.md")));
  EXPECT_EQ(choice_of(nullptr), Choice());
  g_object_unref(local);
  g_object_unref(remote);
}

}  // namespace
}  // namespace app_lib::gtk::testing
