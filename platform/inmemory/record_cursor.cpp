/*
 * One cursor class serves reading, updating and inserting, told apart by its kind. NextRow and
 * NextFeature share Advance, which draws candidates from a walk over the record list or from the
 * chosen object IDs, drops those that miss the envelope and has the owner provide the row.
 * Updating and deleting act on the record of the last step, so a step must come first, while
 * inserting needs no position. The owner makes the changes themselves.
 */
#include "inmemory/record_cursor.h"

#include <memory>

#include "com/com_object.h"
#include "host/geodatabase/arguments.h"
#include "host/geodatabase/error_report.h"
#include "inmemory/record_list.h"

namespace inmemory {

using host::geodatabase::ReportError;

namespace {

class RecordCursor final : public com::Object<RecordCursor, ICursor, IFeatureCursor> {
 public:
  RecordCursor(RecordOwner& owner, CursorKind kind, RecordChoice choice)
      : owner_(owner), keep_(owner.Identity()), kind_(kind), choice_(std::move(choice)) {
    // Reads the member, since the parameter has been moved from. With a list of object IDs walk_
    // stays null, which is how NextCandidate tells the two ways apart.
    if (kind_ != CursorKind::kInsert && choice_.all) {
      walk_ = std::make_unique<RecordList::Walk>(owner_.Records());
    }
  }

  // ICursor and IFeatureCursor
  HRESULT FindField(BSTR name, LONG* index) override {
    if (!index) return E_POINTER;
    *index = host::geodatabase::FindDefinition(owner_.CurrentLayout().fields,
                                               host::geodatabase::TextOf(name));
    return S_OK;
  }
  HRESULT get_Fields(IFields** fields) override {
    if (!fields) return E_POINTER;
    return owner_.CurrentLayout().field_set.CopyTo(fields);
  }
  HRESULT Flush() override { return S_OK; }

  // ICursor
  HRESULT NextRow(IRow** row) override {
    if (!row) return E_POINTER;
    *row = nullptr;
    HRESULT hr = Advance();
    // S_FALSE must leave here as well: at the end current_ is null.
    if (hr != S_OK) return hr;
    *row = current_->Row();
    (*row)->AddRef();
    return S_OK;
  }
  HRESULT UpdateRow(IRow* row) override {
    const HRESULT hr = OnCurrent(CursorKind::kUpdate);
    return SUCCEEDED(hr) ? owner_.UpdateRecord(*current_, row) : hr;
  }
  HRESULT DeleteRow() override {
    const HRESULT hr = OnCurrent(CursorKind::kUpdate);
    return SUCCEEDED(hr) ? owner_.DeleteRecord(*current_) : hr;
  }
  HRESULT InsertRow(IRowBuffer* buffer, LONG* oid) override {
    if (oid) *oid = -1;
    if (kind_ != CursorKind::kInsert) return Refused();
    return owner_.InsertBuffer(buffer, oid);
  }

  // IFeatureCursor
  HRESULT NextFeature(IFeature** feature) override {
    if (!feature) return E_POINTER;
    *feature = nullptr;
    HRESULT hr = Advance();
    if (hr != S_OK) return hr;
    *feature = current_->Feature();
    if (!*feature) return ReportError(E_NOINTERFACE, u"The rows of the class are no features");
    (*feature)->AddRef();
    return S_OK;
  }
  HRESULT UpdateFeature(IFeature* feature) override { return UpdateRow(feature); }
  HRESULT DeleteFeature() override { return DeleteRow(); }
  HRESULT InsertFeature(IFeatureBuffer* buffer, LONG* oid) override {
    return InsertRow(buffer, oid);
  }

 private:
  HRESULT Refused() const { return ReportError(E_FAIL, u"The cursor does not do this"); }

  HRESULT OnCurrent(CursorKind kind) const {
    if (kind_ != kind) return Refused();
    if (!current_) return ReportError(E_FAIL, u"The cursor stands on no row");
    return S_OK;
  }

  // Steps to the next chosen record and makes sure it has its row: S_OK, or
  // S_FALSE at the end.
  HRESULT Advance() {
    if (kind_ == CursorKind::kInsert) return Refused();
    for (;;) {
      Record* record = NextCandidate();
      if (!record) {
        current_ = nullptr;
        return S_FALSE;
      }
      if (!choice_.Meets(*record)) continue;
      const HRESULT hr = owner_.EnsureRow(*record);
      if (FAILED(hr)) return hr;
      // Becomes current only after EnsureRow succeeds, because NextRow uses the row without a null
      // test.
      current_.Assign(record);
      return S_OK;
    }
  }

  Record* NextCandidate() {
    if (walk_) return walk_->Next();
    while (next_ < choice_.oids.size()) {
      // Looked up at each step, so an ID without a record is passed over silently: for 5, 9, 7
      // with no record 9, the cursor gives 5 and then 7.
      if (Record* record = owner_.Records().Find(choice_.oids[next_++])) return record;
    }
    return nullptr;
  }

  RecordOwner& owner_;
  // Keeps the owner alive behind the plain reference above. Members are destroyed in reverse
  // order, so standing before walk_ and current_ lets it outlast both.
  ComPtr<IUnknown> keep_;
  CursorKind kind_;
  RecordChoice choice_;
  std::unique_ptr<RecordList::Walk> walk_;
  size_t next_ = 0;
  ComPtr<Record> current_;  // counted: a record deleted through the cursor stays readable
};

}  // namespace

HRESULT MakeRecordCursor(RecordOwner& owner, CursorKind kind, RecordChoice choice,
                         ComPtr<ICursor>* cursor) {
  ComPtr<RecordCursor> made;
  const HRESULT hr = com::MakeObject(&made, owner, kind, std::move(choice));
  // The caller's pointer is left alone when making the cursor fails.
  if (SUCCEEDED(hr)) *cursor = made;
  return hr;
}

}  // namespace inmemory
