// DoubleScope<Script>: the scope of a family of recording doubles. While one
// lives, every double of the family made takes its script (what to answer, where
// to fail) and writes its calls into the script's journal. Scopes nest: the
// innermost one is current, and doubles made outside any scope share a script of
// their own. The script is shared with the doubles, which may outlive the scope.
//
//   class RuleDoubles : public DoubleScope<RuleScript> { ... };
//   RecordingRule::RecordingRule() : script_(RuleDoubles::Current()) {}
#pragma once

#include <memory>

namespace components_test {

template <class Script>
class DoubleScope {
 public:
  DoubleScope() : previous_(current_) { current_ = this; }
  ~DoubleScope() { current_ = previous_; }
  DoubleScope(const DoubleScope&) = delete;
  DoubleScope& operator=(const DoubleScope&) = delete;

  static std::shared_ptr<Script> Current() {
    static const std::shared_ptr<Script> fallback = std::make_shared<Script>();
    return current_ ? current_->script_ : fallback;
  }

 protected:
  Script& Get() { return *script_; }
  const Script& Get() const { return *script_; }

 private:
  static inline DoubleScope* current_ = nullptr;
  DoubleScope* previous_;
  std::shared_ptr<Script> script_ = std::make_shared<Script>();
};

}  // namespace components_test
