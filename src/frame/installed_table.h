// InstalledTable<Table>: a table of functions that a library calls and that a
// library above it, or a test, puts in place.
//
// The static libraries stand on one another without cycles: a lower one that
// must reach the work of a higher one (the dataset loading its templates, a
// template making a diagram) calls through a table of this kind, which the
// module fills when it is attached, where every library is linked. Tests put
// doubles in place with a Scope.
//
//   const DiagramFactory& factory = InstalledTable<DiagramFactory>::Or(kNoDiagrams);
#pragma once

namespace orvo {

template <class Table>
class InstalledTable {
 public:
  // The installed table, or `fallback` while none is.
  static const Table& Or(const Table& fallback) { return installed_ ? *installed_ : fallback; }
  // Puts `table`, which lives as long as the process, in place.
  static void Install(const Table& table) { installed_ = &table; }

  // Puts a table in place for as long as the scope lives, and then the one before.
  class Scope {
   public:
    explicit Scope(const Table& table) : previous_(installed_) { installed_ = &table; }
    ~Scope() { installed_ = previous_; }
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;

   private:
    const Table* previous_;
  };

 private:
  static inline const Table* installed_ = nullptr;
};

}  // namespace orvo
