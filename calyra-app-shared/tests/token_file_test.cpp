// The token file: its layout, the strict reader, sealed and plain forms, and
// the user id taken from an access token.
#include <gtest/gtest.h>

#include <fstream>

#include "calyra_app_shared/api/token_file.h"
#include "support/api_test_server.h"
#include "support/fake_secret_store.h"
#include "support/saved_pages.h"
#include "support/temp_data_home.h"

namespace calyra_app_shared::api {
namespace {

using testing::FakeSecretStore;
using testing::mode_of;
using testing::TempDataHome;
using testing::token_with_payload;

const AuthTokens kSession{"user-1", "ann@example.com", "access.tok.en", "refresh-1"};

class TokenFileTest : public ::testing::Test {
 protected:
  TempDataHome home;
  FakeSecretStore secrets;
  FakeSecretStore no_service{/*answers=*/false};

  std::filesystem::path file() const { return home.data_dir("qiro") / "auth.json"; }
  void write_file(const std::string& bytes) const {
    std::filesystem::create_directories(file().parent_path());
    std::ofstream(file(), std::ios::binary) << bytes;
  }
  std::string read_file() const {
    std::ifstream in(file(), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
};

TEST_F(TokenFileTest, LayoutIsTwoSpacesInFieldOrderWithoutAFinalNewline) {
  const AuthTokens odd{"u_2", "quote\"back\\slash\ttab é", "a", "r"};
  EXPECT_EQ(auth_file_text(odd),
            "{\n"
            "  \"user_id\": \"u_2\",\n"
            "  \"email\": \"quote\\\"back\\\\slash\\ttab é\",\n"
            "  \"access_token\": \"a\",\n"
            "  \"refresh_token\": \"r\"\n"
            "}");
}

TEST_F(TokenFileTest, TheServerIsTheLastMemberWhenGiven) {
  EXPECT_EQ(auth_file_text(kSession, "https://api.example.com"),
            "{\n"
            "  \"user_id\": \"user-1\",\n"
            "  \"email\": \"ann@example.com\",\n"
            "  \"access_token\": \"access.tok.en\",\n"
            "  \"refresh_token\": \"refresh-1\",\n"
            "  \"server\": \"https://api.example.com\"\n"
            "}");
}

TEST_F(TokenFileTest, ASessionIsOnlyForTheServerItWasMadeWith) {
  for (const FakeSecretStore* store : {&secrets, &no_service}) {
    ASSERT_TRUE(save_auth_file_for("qiro", "https://a.example", kSession, *store).has_value());
    const std::string before = read_file();
    EXPECT_EQ(load_auth_file_for("qiro", "https://a.example", *store), kSession);
    EXPECT_EQ(load_auth_file_for("qiro", "https://b.example", *store), std::nullopt);
    EXPECT_EQ(load_auth_file_for("qiro", "https://a.example/", *store), std::nullopt);
    EXPECT_EQ(read_file(), before);  // the other server's session is left as it was
  }
  // A file of an older version names no server: it is read, and bound at
  // its next save.
  write_file(auth_file_text(kSession));
  EXPECT_EQ(load_auth_file_for("qiro", "https://b.example", no_service), kSession);
  ASSERT_TRUE(save_auth_file_for("qiro", "https://b.example", kSession, no_service).has_value());
  EXPECT_EQ(load_auth_file_for("qiro", "https://a.example", no_service), std::nullopt);
  for (const std::string bad : {R"("server": 5)", R"("server": null)"}) {
    write_file(R"({"user_id":"user-1","email":"e","access_token":"a","refresh_token":"r",)" + bad + "}");
    EXPECT_EQ(load_auth_file_for("qiro", "https://a.example", no_service), std::nullopt) << bad;
  }
}

TEST_F(TokenFileTest, PlainFormWithoutASecretService) {
  ASSERT_TRUE(save_auth_file("qiro", kSession, no_service).has_value());
  EXPECT_EQ(read_file(), auth_file_text(kSession));
  EXPECT_EQ(mode_of(file()), 0600u);
  EXPECT_EQ(mode_of(file().parent_path()), 0700u);
  EXPECT_EQ(load_auth_file("qiro", no_service), kSession);
  // A plain file is read whatever the service holds.
  EXPECT_EQ(load_auth_file("qiro", secrets), kSession);
  // No temporary file is left beside it.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(file().parent_path()), {}), 1);
}

TEST_F(TokenFileTest, SealedFormWithASecretService) {
  ASSERT_TRUE(save_auth_file("qiro", kSession, secrets).has_value());
  const std::string bytes = read_file();
  EXPECT_TRUE(bytes.starts_with("QIRO-SEALED-1\n"));
  EXPECT_EQ(bytes.find("refresh-1"), std::string::npos);
  EXPECT_EQ(mode_of(file()), 0600u);
  EXPECT_EQ(secrets.size(), 1u);
  EXPECT_EQ(load_auth_file("qiro", secrets), kSession);

  // The same key seals the next save; another store name has a key of its own.
  ASSERT_TRUE(save_auth_file("qiro", kSession, secrets).has_value());
  ASSERT_TRUE(save_auth_file("qiro-store", kSession, secrets).has_value());
  EXPECT_EQ(secrets.size(), 2u);
  EXPECT_EQ(load_auth_file("qiro", secrets), kSession);

  // Without the key, or with a changed byte, there is no session.
  EXPECT_EQ(load_auth_file("qiro", no_service), std::nullopt);
  std::string tampered = read_file();
  tampered.back() ^= 1;
  write_file(tampered);
  EXPECT_EQ(load_auth_file("qiro", secrets), std::nullopt);
  ASSERT_TRUE(save_auth_file("qiro", kSession, secrets).has_value());
  secrets.forget_all();
  EXPECT_EQ(load_auth_file("qiro", secrets), std::nullopt);
}

TEST_F(TokenFileTest, APlainFileIsSealedByTheNextSave) {
  write_file(auth_file_text(kSession));
  ASSERT_EQ(load_auth_file("qiro", secrets), kSession);
  ASSERT_TRUE(save_auth_file("qiro", kSession, secrets).has_value());
  EXPECT_TRUE(read_file().starts_with("QIRO-SEALED-1\n"));
}

TEST_F(TokenFileTest, ReaderAcceptsAndRefuses) {
  struct Case {
    const char* name;
    std::string text;
    bool reads;
  };
  const std::string members =
      R"("user_id":"user-1","email":"ann@example.com","access_token":"access.tok.en","refresh_token":"refresh-1")";
  const Case cases[] = {
      {"compact", "{" + members + "}", true},
      {"trailing newline", auth_file_text(kSession) + "\n", true},
      {"crlf and blanks", "  \r\n{\r\n" + members + "\r\n}\r\n\t ", true},
      {"other order",
       R"({"refresh_token":"refresh-1","access_token":"access.tok.en","email":"ann@example.com","user_id":"user-1"})",
       true},
      {"extra member", R"({"x":[1,{"y":null}],)" + members + "}", true},
      {"text after", "{" + members + "}x", false},
      {"second object", "{" + members + "}{}", false},
      {"email missing", R"({"user_id":"user-1","access_token":"a","refresh_token":"r"})", false},
      {"email null", R"({"user_id":"user-1","email":null,"access_token":"a","refresh_token":"r"})", false},
      {"email number", R"({"user_id":"user-1","email":5,"access_token":"a","refresh_token":"r"})", false},
      {"user_id twice", R"({"user_id":"user-1",)" + members + "}", false},
      {"array form", R"(["user-1","ann@example.com","access.tok.en","refresh-1"])", false},
      {"not json", "hello", false},
      {"empty", "", false},
      {"user id names no file", R"({"user_id":"../x","email":"e","access_token":"a","refresh_token":"r"})", false},
  };
  for (const auto& c : cases) {
    write_file(c.text);
    const auto got = load_auth_file("qiro", secrets);
    EXPECT_EQ(got.has_value(), c.reads) << c.name;
    if (c.reads && got) {
      EXPECT_EQ(*got, kSession) << c.name;
    }
  }
}

TEST_F(TokenFileTest, ExtraMembersAreGoneAfterTheNextSave) {
  write_file(R"({"extra":1,"user_id":"user-1","email":"ann@example.com","access_token":"access.tok.en","refresh_token":"refresh-1"})");
  const auto loaded = load_auth_file("qiro", no_service);
  ASSERT_TRUE(loaded);
  ASSERT_TRUE(save_auth_file("qiro", *loaded, no_service).has_value());
  EXPECT_EQ(read_file(), auth_file_text(kSession));
}

TEST_F(TokenFileTest, MissingFileLoadsNothingAndDeletesFine) {
  EXPECT_EQ(load_auth_file("qiro", secrets), std::nullopt);
  EXPECT_TRUE(std::filesystem::is_directory(home.data_dir("qiro")));
  EXPECT_TRUE(delete_auth_file("qiro").has_value());
  ASSERT_TRUE(save_auth_file("qiro", kSession, no_service).has_value());
  EXPECT_TRUE(delete_auth_file("qiro").has_value());
  EXPECT_FALSE(std::filesystem::exists(file()));
}

TEST_F(TokenFileTest, AFailedSaveLeavesNoTemporaryFile) {
  // A folder in the file's place cannot be replaced by the rename.
  std::filesystem::create_directories(file() / "inside");
  const auto saved = save_auth_file("qiro", kSession, secrets);
  ASSERT_FALSE(saved.has_value());
  EXPECT_FALSE(saved.error().display().empty());
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(file().parent_path()), {}), 1);
}

TEST(DecodeTokenUserId, ReadsTheSubClaimStrictly) {
  struct Case {
    const char* name;
    std::string token;
    std::optional<std::string> sub;
  };
  const std::string payload = token_with_payload(R"({"sub":"user-7","exp":1})");
  const std::string piece = payload.substr(payload.find('.') + 1, payload.rfind('.') - payload.find('.') - 1);
  const Case cases[] = {
      {"three pieces", payload, "user-7"},
      {"two pieces", "h." + piece, "user-7"},
      {"four pieces", "h." + piece + ".s.t", "user-7"},
      {"no dot", piece, std::nullopt},
      {"number sub", token_with_payload(R"({"sub":5})"), std::nullopt},
      {"no sub", token_with_payload(R"({"user":"x"})"), std::nullopt},
      {"array", token_with_payload(R"(["sub"])"), std::nullopt},
      {"trailing text", token_with_payload(R"({"sub":"x"} y)"), std::nullopt},
      {"white space around", token_with_payload(" {\"sub\":\"x\"}\n"), "x"},
      {"expired long ago", token_with_payload(R"({"sub":"old","exp":1})"), "old"},
      {"standard alphabet", "h.eyJzdWIiOiJ4In0+.s", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(decode_token_user_id(c.token), c.sub) << c.name;
}

TEST(DecodeTokenUserId, PaddingFailsWhereTheSamePieceWithoutItDecodes) {
  // {"sub":"ab"} is 12 bytes: 16 symbols, no padding; {"sub":"a"} is 11: 15 symbols.
  const std::string token = token_with_payload(R"({"sub":"a"})");
  EXPECT_EQ(decode_token_user_id(token), "a");
  std::string padded = token;
  padded.insert(padded.rfind('.'), "=");
  EXPECT_EQ(decode_token_user_id(padded), std::nullopt);
}

}  // namespace
}  // namespace calyra_app_shared::api
