/*
 * Runs a fixed list of byte strings through the entry that fuzzing uses and expects 0 for each,
 * whether the input is sound code, refused code or no code at all.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "components/script_engine_fuzz_entry.h"

namespace {

int Feed(const std::string& bytes) {
  return components::RunScriptCodeInput(reinterpret_cast<const uint8_t*>(bytes.data()),
                                        bytes.size());
}

// The entry aborts when the engine contradicts itself, so each input here
// checks that compiling, adding and running agree.
TEST(ScriptEngineFuzzEntry, TakesSoundHostileAndMalformedInput) {
  // The input with a zero byte gives its length, 33, because a string built from the bare literal
  // would end at that byte. The last input is one mebibyte without a line break.
  const std::vector<std::string> inputs = {
      "",
      "Function F(A, B)\nF = A & B + A * B / (A - B)\nEnd Function\nFunction G()\nEnd Function",
      "Function F(A,B,C,D,E,G,H,I,J)\nF = A+B+C+D+E+G+H+I+J\nEnd Function",
      "Function F(A)\nF = A / 0\nEnd Function",
      "Function F()\nF = " + std::string(70, '(') + "1" + std::string(70, ')') + "\nEnd Function",
      "Function F()\nF = \"x\"\n" + std::string(100, ' ') + "\nEnd Function",
      "\xff\xfe\x00Function F()\nEnd Function",
      std::string("Function F()\nF = \"\0\"\nEnd Function", 33),
      "Function F()\nF = 1\nEnd Function\nFunction F()\nEnd Function",
      std::string(1 << 20, 'x'),
  };
  for (const std::string& input : inputs)
    EXPECT_EQ(Feed(input), 0);
}

}  // namespace
