#include "json_syntax.h"

#include <vector>

namespace host::transit {

namespace {

class JsonScanner {
 public:
  explicit JsonScanner(std::string_view text) : text_(text) {}

  bool Document() {
    if (!Value()) return false;
    while (!closers_.empty()) {  // just after a value inside the innermost container
      SkipSpace();
      if (Take(closers_.back())) {
        closers_.pop_back();
        continue;
      }
      if (!Take(',')) return false;
      if (closers_.back() == '}' && !Label()) return false;
      if (!Value()) return false;
    }
    SkipSpace();
    return position_ == text_.size();
  }

 private:
  // A scalar or an empty container; a container with members is opened and
  // left to Document's loop after the value of its first member.
  bool Value() {
    for (;;) {
      SkipSpace();
      if (Take('[')) {
        SkipSpace();
        if (Take(']')) return true;
        closers_.push_back(']');
      } else if (Take('{')) {
        SkipSpace();
        if (Take('}')) return true;
        closers_.push_back('}');
        if (!Label()) return false;
      } else {
        return Scalar();
      }
    }
  }

  bool Label() {
    SkipSpace();
    if (!String()) return false;
    SkipSpace();
    return Take(':');
  }

  bool Scalar() {
    if (Peek() == '"') return String();
    if (Peek() == '-' || IsDigit(Peek())) return Number();
    return Word("true") || Word("false") || Word("null");
  }

  bool String() {
    if (!Take('"')) return false;
    while (position_ < text_.size()) {
      const unsigned char c = static_cast<unsigned char>(text_[position_++]);
      if (c == '"') return true;
      if (c < 0x20) return false;
      if (c == '\\' && !Escape()) return false;
    }
    return false;
  }

  bool Escape() {
    if (position_ == text_.size()) return false;
    const char c = text_[position_++];
    if (std::string_view("\"\\/bfnrt").find(c) != std::string_view::npos) return true;
    if (c != 'u') return false;
    for (int i = 0; i < 4; ++i) {
      if (!IsHexDigit(Peek())) return false;
      ++position_;
    }
    return true;
  }

  bool Number() {
    Take('-');
    if (!Take('0') && !Digits()) return false;
    if (Take('.') && !Digits()) return false;
    if (Take('e') || Take('E')) {
      if (!Take('+')) Take('-');
      if (!Digits()) return false;
    }
    return true;
  }

  // One digit or more.
  bool Digits() {
    if (!IsDigit(Peek())) return false;
    while (IsDigit(Peek())) ++position_;
    return true;
  }

  bool Word(std::string_view word) {
    if (text_.substr(position_, word.size()) != word) return false;
    position_ += word.size();
    return true;
  }

  void SkipSpace() {
    while (Peek() == ' ' || Peek() == '\t' || Peek() == '\n' || Peek() == '\r') ++position_;
  }

  // The next byte, or NUL at the end (which no rule takes outside a text).
  char Peek() const { return position_ < text_.size() ? text_[position_] : '\0'; }

  bool Take(char c) {
    if (position_ == text_.size() || text_[position_] != c) return false;
    ++position_;
    return true;
  }

  static bool IsDigit(char c) { return c >= '0' && c <= '9'; }
  static bool IsHexDigit(char c) {
    return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
  }

  std::string_view text_;
  size_t position_ = 0;
  std::vector<char> closers_;  // the closing bracket of each container still open
};

}  // namespace

bool IsJsonText(std::string_view text) {
  return JsonScanner(text).Document();
}

}  // namespace host::transit
