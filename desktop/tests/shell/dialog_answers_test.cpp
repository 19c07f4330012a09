/*
 * Covers answers prepared in advance for file and message dialogs. dialog_answer_from_json turns a
 * JSON object into a DialogAnswer or an error text, and DialogAnswers holds such answers until a
 * dialog of the matching kind takes one. The first half checks the reading, and the second checks
 * the order in which answers are handed out.
 */
#include "app_lib/shell/dialog_answers.h"

#include <gtest/gtest.h>

namespace app_lib::shell {
namespace {

using nlohmann::json;

struct Case {
  // Used as the generated test's name, so it has to be unique and free of spaces and punctuation.
  const char* name;
  json value;
  std::string outcome;  // "kind path confirmed", or the error text
};

// Flattens either result to one line, so a single string comparison covers kind, path and flag
// together. A missing path prints as "-": a cancelled save reads "save - cancel".
std::string outcome_of(const std::expected<DialogAnswer, std::string>& answer) {
  if (!answer) return answer.error();
  const char* kind = answer->kind == DialogKind::save ? "save" : answer->kind == DialogKind::open ? "open" : "message";
  return std::string(kind) + " " + (answer->path ? answer->path->string() : "-") + " " +
         (answer->confirmed ? "ok" : "cancel");
}

class DialogAnswerForm : public ::testing::TestWithParam<Case> {};

TEST_P(DialogAnswerForm, ReadsAnswersAndRefusesWhatNoDialogCouldTake) {
  EXPECT_EQ(outcome_of(dialog_answer_from_json(GetParam().value)), GetParam().outcome);
}

// Which keys are required depends on the kind. Save and open need path, where null means cancelled
// and leaving the key out is an error; message needs answer, which must be a boolean, so "yes" is
// reported like a missing key. A key the kind does not use has no effect: save_path carries answer
// true, yet its outcome ends in "cancel" because confirmed stays false.
INSTANTIATE_TEST_SUITE_P(
    Cases, DialogAnswerForm,
    ::testing::Values(
        Case{"save_path", {{"kind", "save"}, {"path", "/tmp/out.zip"}, {"answer", true}}, "save /tmp/out.zip cancel"},
        Case{"save_cancel", {{"kind", "save"}, {"path", nullptr}}, "save - cancel"},
        Case{"open_path", {{"kind", "open"}, {"path", "/home/ann/backup.zip"}}, "open /home/ann/backup.zip cancel"},
        Case{"message_ok", {{"kind", "message"}, {"path", nullptr}, {"answer", true}}, "message - ok"},
        Case{"message_cancel", {{"kind", "message"}, {"answer", false}}, "message - cancel"},
        Case{"relative_path", {{"kind", "save"}, {"path", "out.zip"}}, "path must be an absolute path or null"},
        Case{"path_not_text", {{"kind", "open"}, {"path", 3}}, "path must be an absolute path or null"},
        Case{"file_without_path", {{"kind", "save"}, {"answer", true}}, "missing required key path"},
        Case{"message_without_answer", {{"kind", "message"}, {"path", nullptr}}, "missing required key answer"},
        Case{"answer_not_flag", {{"kind", "message"}, {"answer", "yes"}}, "missing required key answer"},
        Case{"unknown_kind", {{"kind", "print"}, {"path", nullptr}}, "unknown dialog kind print"},
        Case{"no_kind", {{"path", nullptr}}, "missing required key kind"},
        Case{"not_object", json::array({"save"}), "a dialog answer is an object"}),
    [](const auto& info) { return std::string(info.param.name); });

// Answers queue up separately by kind. The save is taken first although a message was pushed
// before it, and the two messages then come out in the order they went in, true before false.
TEST(DialogAnswers, EachDialogTakesTheOldestAnswerOfItsKind) {
  DialogAnswers answers;
  answers.push({DialogKind::message, std::nullopt, true});
  answers.push({DialogKind::save, std::filesystem::path("/tmp/a"), false});
  answers.push({DialogKind::message, std::nullopt, false});
  // Asking for a kind with nothing waiting returns no answer and must leave the others in place,
  // as the calls that follow rely on them.
  EXPECT_FALSE(answers.take(DialogKind::open).has_value());
  EXPECT_EQ(answers.take(DialogKind::save)->path, std::filesystem::path("/tmp/a"));
  EXPECT_TRUE(answers.take(DialogKind::message)->confirmed);
  EXPECT_FALSE(answers.take(DialogKind::message)->confirmed);
  // Taking removes the answer, so after two messages a third request finds nothing.
  EXPECT_FALSE(answers.take(DialogKind::message).has_value());
  EXPECT_FALSE(answers.take(DialogKind::save).has_value());
}

}  // namespace
}  // namespace app_lib::shell
