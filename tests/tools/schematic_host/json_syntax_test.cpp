/*
 * Holds IsJsonText to the strict grammar: a table pairs each text with whether it is exactly one
 * JSON value, and a second test nests arrays and objects a million deep. The function is called
 * with nothing but the text, so cases are independent and can be added in any order.
 */
#include "transit/json_syntax.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using host::transit::IsJsonText;

struct JsonCase {
  std::string text;
  bool json;
};

TEST(JsonSyntaxTest, ReadsTheGrammarOfJsonTexts) {
  const std::vector<JsonCase> cases = {
      // Values of every kind, with whitespace around and between them.
      {R"([{"stop_id":"R01","stop_lat":40.8,"n":null,"b":[true,false]}])", true},
      {" \t\r\n[ ] ", true},
      {"{}", true},
      {"-0", true},
      {"1.5E+2", true},
      {"2e-0", true},
      {R"("\" \\ \/ \b \f \n \r \t \u00e9 \uD83D\ude87")", true},
      {"\"\xC3\xA9\x7F\"", true},
      // Object labels are texts, and nothing else, however they end.
      {R"([{[{"":"","":""},{"":"","":""}]:""}])", false},
      {R"({{"a":"b"}:1})", false},
      {R"({["a"]:1})", false},
      {R"({1:2})", false},
      {R"({"a"})", false},
      {R"({"a":1,})", false},
      {R"({"a":1 "b":2})", false},
      // Arrays, numbers, texts and words as RFC 8259 writes them.
      {"[1,]", false},
      {"[,1]", false},
      {"[1 2]", false},
      {"[", false},
      {"]", false},
      {"[]]", false},
      {"01", false},
      {"1.", false},
      {".5", false},
      {"-", false},
      {"1e", false},
      {"1e+", false},
      {"+1", false},
      {"\"a\tb\"", false},
      {R"("\x")", false},
      {R"("\u12G4")", false},
      {R"("\u123")", false},
      {R"("\u12345")", true},
      {R"("\u12)", false},
      {R"("open)", false},
      {"nul", false},
      {"True", false},
      // Nothing, or more than one value.
      {"", false},
      {"  ", false},
      {"[]x", false},
      {"1 2", false},
      {"\f[]", false},
      {std::string("[]\0", 3), false},
  };
  for (const JsonCase& c : cases)
    EXPECT_EQ(IsJsonText(c.text), c.json) << c.text;
}

// A parser that calls itself per level would run out of stack at this depth. The last check drops
// one closing bracket, so depth must be counted, not just survived.
TEST(JsonSyntaxTest, ReadsAnyDepthWithoutRecursion) {
  const size_t depth = 1'000'000;
  EXPECT_TRUE(IsJsonText(std::string(depth, '[') + std::string(depth, ']')));
  std::string objects;
  for (size_t i = 0; i < depth; ++i)
    objects += "{\"a\":";
  EXPECT_TRUE(IsJsonText(objects + "1" + std::string(depth, '}')));
  EXPECT_FALSE(IsJsonText(std::string(depth, '[') + std::string(depth - 1, ']')));
}

}  // namespace
