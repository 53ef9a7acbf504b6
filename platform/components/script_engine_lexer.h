// The tokens of one line of script code.
#pragma once

#include <string_view>
#include <vector>

#include "components/script_engine_error.h"

namespace components::script {

enum class TokenKind {
  kName,    // a letter, then letters, digits and "_"
  kNumber,  // digits with an optional "." and fraction and an optional exponent
  kText,    // "..." with "" standing for a quote; `text` is the raw token
  kSymbol,  // one of + - * / & ( ) , =
};

struct Token {
  TokenKind kind;
  std::u16string_view text;

  bool Is(char16_t symbol) const {
    return kind == TokenKind::kSymbol && text.size() == 1 && text[0] == symbol;
  }
};

// Splits `line` (without its line break) into tokens, skipping blanks and a
// comment from "'" to the end; `lineNumber` goes into the fault reported for a
// character outside the language, a text left open or a malformed number.
ScriptError SplitTokens(std::u16string_view line, LONG lineNumber, std::vector<Token>* tokens);

// The text a kText token stands for: without its quotes, "" read as one quote.
std::u16string TextOfToken(const Token& token);

}  // namespace components::script
