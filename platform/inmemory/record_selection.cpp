/*
 * Holds a fixed list of object IDs and searches within it. A search asks the class which records
 * pass the filter, cuts that choice down to the IDs of the set, and hands the result to a search
 * cursor. The set itself is never changed by a search.
 */
#include "inmemory/record_selection.h"

#include <unordered_set>

#include "com/com_object.h"
#include "host/geodatabase/error_report.h"
#include "inmemory/record_choice.h"
#include "inmemory/record_cursor.h"

namespace inmemory {

namespace {

class RecordSelection final : public com::Object<RecordSelection, ISelectionSet> {
 public:
  // keep_ holds a reference on the class's identity, which keeps owner_ valid for as long as the
  // set lives.
  RecordSelection(RecordOwner& owner, std::vector<LONG> oids)
      : owner_(owner), keep_(owner.Identity()), oids_(std::move(oids)) {}

  HRESULT get_Count(LONG* count) override {
    if (!count) return E_POINTER;
    *count = static_cast<LONG>(oids_.size());
    return S_OK;
  }
  HRESULT get_Target(ITable** table) override {
    if (!table) return E_POINTER;
    *table = nullptr;
    return owner_.GiveTable(table);
  }
  HRESULT Search(IQueryFilter* filter, VARIANT_BOOL, ICursor** cursor) override {
    if (!cursor) return E_POINTER;
    *cursor = nullptr;
    return host::geodatabase::Guarded([&] {
      RecordChoice choice;
      HRESULT hr = owner_.ChooseRecords(filter, &choice);
      if (FAILED(hr)) return hr;
      if (choice.all) {
        choice.oids = oids_;
      } else {
        // The loop runs over the set and not over the choice, to keep the set's order: with a set
        // of 5, 2, 9 and a choice of 2, 5 the cursor gets 5, 2.
        const std::unordered_set<LONG> passing(choice.oids.begin(), choice.oids.end());
        choice.oids.clear();
        for (LONG oid : oids_) {
          if (passing.count(oid)) choice.oids.push_back(oid);
        }
      }
      // Cleared in both branches: left true, it would stand for every record of the class instead
      // of the IDs listed.
      choice.all = false;
      ComPtr<ICursor> made;
      hr = MakeRecordCursor(owner_, CursorKind::kSearch, std::move(choice), &made);
      if (SUCCEEDED(hr)) *cursor = made.Detach();
      return hr;
    });
  }

 private:
  RecordOwner& owner_;
  ComPtr<IUnknown> keep_;
  std::vector<LONG> oids_;
};

}  // namespace

HRESULT MakeRecordSelection(RecordOwner& owner, std::vector<LONG> oids, ISelectionSet** selection) {
  ComPtr<RecordSelection> made;
  const HRESULT hr = com::MakeObject(&made, owner, std::move(oids));
  if (SUCCEEDED(hr)) *selection = made.Detach();
  return hr;
}

}  // namespace inmemory
