/*
 * Keeps a fixed list of object IDs and turns it into cursors on request. MakeSelectionSet moves
 * the IDs into a new object, and each Search starts again from that list, narrows a copy by the
 * filter and hands it to MakeRowidCursor. No method changes the list after construction.
 */
#include "host/geodatabase/selection_set.h"

#include <algorithm>
#include <unordered_set>

#include "com/com_object.h"
#include "host/geodatabase/error_report.h"
#include "host/geodatabase/query_filter.h"

namespace host::geodatabase {

namespace {

class SelectionSet final : public com::Object<SelectionSet, ISelectionSet> {
 public:
  // The initialisers rely on source_ being declared before table_, which is built from it and
  // holds the table for the set's life.
  SelectionSet(CursorSource source, std::vector<int64_t> rowids)
      : source_(std::move(source)), table_(source_.table), rowids_(std::move(rowids)) {
    source_.table = table_.Get();
  }

  // Counts the stored IDs, so a row deleted since the set was made still counts.
  HRESULT get_Count(LONG* count) override {
    if (!count) return E_POINTER;
    *count = static_cast<LONG>(rowids_.size());
    return S_OK;
  }
  HRESULT get_Target(ITable** table) override {
    if (!table) return E_POINTER;
    return table_->QueryInterface(ITable::iid, reinterpret_cast<void**>(table));
  }
  HRESULT Search(IQueryFilter* filter, VARIANT_BOOL recycling, ICursor** cursor) override {
    if (!cursor) return E_POINTER;
    *cursor = nullptr;
    return Guarded([&] {
      // The cursor takes its list by move, so it gets a copy and the set can be searched again.
      std::vector<int64_t> rowids = rowids_;
      if (filter) {
        FilterText text;
        std::vector<int64_t> passing;
        HRESULT hr = ReadFilter(filter, &text);
        if (SUCCEEDED(hr)) hr = source_.core->SelectRowids(text, &passing);
        if (FAILED(hr)) return hr;
        // Keeps the set's own order: IDs 3, 7, 9 with passing rows 9, 3, 12 leave 3, 9.
        const std::unordered_set<int64_t> pass(passing.begin(), passing.end());
        rowids.erase(std::remove_if(rowids.begin(), rowids.end(),
                                    [&](int64_t rowid) { return !pass.count(rowid); }),
                     rowids.end());
      }
      ComPtr<ICursor> made;
      const HRESULT hr =
          MakeRowidCursor(source_, std::move(rowids), recycling != VARIANT_FALSE, false, &made);
      if (SUCCEEDED(hr)) *cursor = made.Detach();
      return hr;
    });
  }

 private:
  CursorSource source_;
  ComPtr<IUnknown> table_;
  std::vector<int64_t> rowids_;
};

}  // namespace

HRESULT MakeSelectionSet(const CursorSource& source, std::vector<int64_t> rowids,
                         ISelectionSet** selection) {
  if (!selection) return E_POINTER;
  *selection = nullptr;
  return Guarded([&] {
    ComPtr<SelectionSet> made;
    const HRESULT hr = com::MakeObject(&made, source, std::move(rowids));
    if (SUCCEEDED(hr)) *selection = made.Detach();
    return hr;
  });
}

}  // namespace host::geodatabase
