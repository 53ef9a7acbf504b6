// CommaLocale: a locale whose decimal separator is a comma, set for the process
// for the life of the object when the machine has one (scripts/test makes one).
// Tests of number texts run under it to show that the process's locale is
// neither read nor changed.
//
//   CommaLocale locale;
//   if (!locale.Active()) GTEST_SKIP() << "no locale with a decimal comma is installed";
#pragma once

#include <clocale>
#include <string>

namespace orvo::testing {

class CommaLocale {
 public:
  CommaLocale() : previous_(std::setlocale(LC_ALL, nullptr)) {
    for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "fr_FR.utf8", "de_DE",
                             "fr_FR", "nl_NL.UTF-8", "ru_RU.UTF-8"}) {
      if (std::setlocale(LC_ALL, name)) {
        name_ = name;
        return;
      }
    }
  }
  ~CommaLocale() { std::setlocale(LC_ALL, previous_.c_str()); }
  CommaLocale(const CommaLocale&) = delete;
  CommaLocale& operator=(const CommaLocale&) = delete;

  bool Active() const { return !name_.empty(); }
  const std::string& Name() const { return name_; }

 private:
  std::string previous_;
  std::string name_;
};

}  // namespace orvo::testing
