/*
 * Cuts one line of script code into tokens in a single pass from left to right. SplitTokens makes
 * a new LineScanner for each call, and the scanning helpers share its position `at_`, moving it
 * past what they accept. Tokens are views into the line, so its characters must outlive them. A
 * text token keeps its quotes until TextOfToken removes them.
 */
#include "components/script_engine_lexer.h"

#include "com/format.h"
#include "components/script_engine.h"

namespace components::script {
namespace {

bool IsLetter(char16_t c) {
  return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z');
}

bool IsDigit(char16_t c) {
  return c >= u'0' && c <= u'9';
}

bool IsNameCharacter(char16_t c) {
  return IsLetter(c) || IsDigit(c) || c == u'_';
}

bool IsSymbol(char16_t c) {
  return std::u16string_view(u"+-*/&(),=").find(c) != std::u16string_view::npos;
}

// A printable description of a character for a message.
std::u16string Describe(char16_t c) {
  if (c > u' ' && c < 0x7F) return com::FormatW(u"'%c'", c);
  return com::FormatW(u"U+%04X", static_cast<uint32_t>(c));
}

class LineScanner {
 public:
  LineScanner(std::u16string_view line, LONG lineNumber) : line_(line), lineNumber_(lineNumber) {}

  ScriptError Scan(std::vector<Token>* tokens) {
    // Each branch that leads to a stored token moves `at_` by at least one character, so the loop
    // ends.
    while (SkipBlanks()) {
      const size_t start = at_;
      const char16_t c = line_[at_];
      ScriptError fault;
      TokenKind kind = TokenKind::kSymbol;
      if (c == u'\'') {
        break;  // a comment runs to the end of the line
      } else if (IsLetter(c)) {
        kind = TokenKind::kName;
        while (at_ < line_.size() && IsNameCharacter(line_[at_]))
          ++at_;
      } else if (IsDigit(c) || (c == u'.' && IsDigit(Peek(1)))) {
        kind = TokenKind::kNumber;
        fault = ScanNumber();
      } else if (c == u'"') {
        kind = TokenKind::kText;
        fault = ScanText();
      } else if (IsSymbol(c)) {
        ++at_;
      } else {
        return Fail(u"Syntax error: unexpected character " + Describe(c));
      }
      if (fault.Failed()) return fault;
      tokens->push_back(Token{kind, line_.substr(start, at_ - start)});
    }
    return NoFault();
  }

 private:
  // Past the end this gives a null character, which is no digit, quote or name character, so
  // callers need no bounds check of their own.
  char16_t Peek(size_t ahead) const {
    return at_ + ahead < line_.size() ? line_[at_ + ahead] : u'\0';
  }

  // Moves past blanks; false at the end of the line.
  bool SkipBlanks() {
    while (at_ < line_.size() && (line_[at_] == u' ' || line_[at_] == u'\t'))
      ++at_;
    return at_ < line_.size();
  }

  void SkipDigits() {
    while (at_ < line_.size() && IsDigit(line_[at_]))
      ++at_;
  }

  ScriptError ScanNumber() {
    SkipDigits();
    if (Peek(0) == u'.') {
      ++at_;
      SkipDigits();
    }
    if (Peek(0) == u'e' || Peek(0) == u'E') {
      ++at_;
      if (Peek(0) == u'+' || Peek(0) == u'-') ++at_;
      if (!IsDigit(Peek(0))) return Fail(u"Syntax error: a number's exponent has no digits");
      SkipDigits();
    }
    // Without this check "12ab" would split into a number and a name, and "1.2.3" into the numbers
    // "1.2" and ".3".
    if (IsNameCharacter(Peek(0)) || Peek(0) == u'.') {
      return Fail(u"Syntax error: a number runs into " + Describe(Peek(0)));
    }
    return NoFault();
  }

  ScriptError ScanText() {
    // For "a""b" the loop passes over the pair at offsets 2 and 3, finds the closing quote at 5
    // and leaves `at_` at 6, just past the token.
    for (++at_; at_ < line_.size(); ++at_) {
      if (line_[at_] != u'"') continue;
      if (Peek(1) != u'"') {
        ++at_;
        return NoFault();
      }
      ++at_;  // "" stands for one quote
    }
    return Fail(u"Syntax error: a text is not closed before the end of the line");
  }

  ScriptError Fail(std::u16string description) const {
    return Fault(SCRIPT_E_SYNTAX, std::move(description), lineNumber_);
  }

  std::u16string_view line_;
  LONG lineNumber_;
  size_t at_ = 0;
};

}  // namespace

ScriptError SplitTokens(std::u16string_view line, LONG lineNumber, std::vector<Token>* tokens) {
  // Lets a caller reuse one vector for many lines; after a fault it holds the tokens that came
  // before the fault.
  tokens->clear();
  return LineScanner(line, lineNumber).Scan(tokens);
}

// Needs a kText token from SplitTokens, whose two outer quotes make the size at least 2, so the
// subtraction below cannot wrap. The token "a""b" gives a"b.
std::u16string TextOfToken(const Token& token) {
  std::u16string text;
  const std::u16string_view inner = token.text.substr(1, token.text.size() - 2);
  text.reserve(inner.size());
  for (size_t i = 0; i < inner.size(); ++i) {
    text += inner[i];
    if (inner[i] == u'"') ++i;  // the second quote of a pair
  }
  return text;
}

}  // namespace components::script
