/*
 * Pins how cli_module_from picks a module name out of an argument list, and that cli_module finds
 * none in this test's own process. Both spellings of the flag offer candidates, and the last
 * candidate decides even if its name is refused.
 */
#include "app_lib/commands/cli_module.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace app_lib::commands {
namespace {

struct Case {
  const char* name;
  std::vector<std::string> args;  // after the program's path
  // Empty when no module is chosen.
  std::optional<std::string> expected;
};

TEST(CliModule, AnswersTheLastAllowedCandidate) {
  // In "next argument examined in turn", "--module=projects" is first the refused value of the
  // bare flag, then is read as a flag itself and gives "projects".
  const std::vector<Case> cases = {
      {"equals form", {"--module=notes"}, "notes"},
      {"separate argument", {"--module", "email"}, "email"},
      {"later disallowed candidate wins", {"--module", "todo", "--module=settings"}, std::nullopt},
      {"later allowed candidate wins", {"--module=settings", "--module", "todo"}, "todo"},
      {"flag as last argument", {"--module"}, std::nullopt},
      {"flag last keeps an earlier candidate", {"--module=agenda", "--module"}, "agenda"},
      {"empty after equals", {"--module="}, std::nullopt},
      {"other case", {"--module=Notes"}, std::nullopt},
      {"no candidate", {"--verbose", "notes"}, std::nullopt},
      {"longer flag is no flag", {"--modules=notes"}, std::nullopt},
      {"next argument examined in turn", {"--module", "--module=projects"}, "projects"},
      {"every module", {"--module=reading"}, "reading"},
      {"not UTF-8", {"--module=not\xff"}, std::nullopt},
      {"NUL-free bytes compared exactly", {"--module=todo\x80"}, std::nullopt},
  };
  for (const auto& c : cases) {
    // A program path goes in front, giving each list the shape of a real command line.
    std::vector<std::string> args = {"/usr/bin/qiro"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    EXPECT_EQ(cli_module_from(args), c.expected) << c.name;
  }
}

TEST(CliModule, EveryArgumentIsExamined) {
  std::vector<std::string> args = {"--module=notes"};
  // The walk starts at the first element; an empty list answers none.
  EXPECT_EQ(cli_module_from(args), "notes");
  EXPECT_EQ(cli_module_from(std::vector<std::string>{}), std::nullopt);
}

TEST(CliModule, ReadsThisProcessArguments) {
  auto args = process_arguments();
  ASSERT_FALSE(args.empty());
  EXPECT_NE(args.front().find("cli_module_test"), std::string::npos) << args.front();
  // Holds only while the test binary is started without a module flag.
  EXPECT_EQ(cli_module(), std::nullopt);
}

}  // namespace
}  // namespace app_lib::commands
