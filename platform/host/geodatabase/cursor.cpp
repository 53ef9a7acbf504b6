/*
 * Implements search, row ID, update and insert cursors as one class template that branches on its
 * kind. The factories at the end create the object, call Setup and hand over a reader, a list of
 * row IDs or the buffering choice before the caller receives the cursor. NextRow then fills a row
 * from the running SELECT or from the next listed ID, and an update cursor remembers it as the row
 * that UpdateRow and DeleteRow act on. InsertRow reads nothing and, when buffered, leaves a batch
 * that Flush or the destructor commits.
 */
#include "host/geodatabase/cursor.h"
#include "host/geodatabase/arguments.h"

#include "host/geodatabase/error_report.h"
#include "host/geodatabase/field_definition.h"
#include "host/geodatabase/ids.h"
#include "host/geodatabase/row.h"

namespace host::geodatabase {

namespace {

enum class Kind { kSearch, kRowids, kUpdate, kInsert };

template <class Derived, class... Extra>
class CursorObject : public com::Object<Derived, ICursor, Extra...> {
 public:
  ~CursorObject() override {
    // Rows inserted with buffering are kept even when nobody flushed them.
    if (pending_) source_.core->Db()->Transaction().CommitBatch(batches_lost_at_join_);
    if (kind_ == Kind::kRowids && source_.core) source_.core->ReturnRowRead(&reader_);
  }

  void Setup(const CursorSource& source, Kind kind, bool recycling) {
    source_ = source;
    // The source carries the table as a plain pointer, so the cursor takes its own reference here;
    // source_.table stays valid for the rows made later because table_ holds the object.
    table_.Assign(source.table);
    source_.table = table_.Get();
    kind_ = kind;
    recycling_ = recycling;
  }
  RowReader& Reader() { return reader_; }
  std::vector<int64_t>& Rowids() { return rowids_; }
  void SetBuffered(bool buffered) { buffered_ = buffered; }

  // ICursor (and IFeatureCursor)
  HRESULT FindField(BSTR name, LONG* index) override {
    if (!index) return E_POINTER;
    *index = FindDefinition(source_.layout->fields, TextOf(name));
    return S_OK;
  }
  HRESULT get_Fields(IFields** fields) override { return source_.layout->field_set.CopyTo(fields); }
  HRESULT NextRow(IRow** row) override {
    if (!row) return E_POINTER;
    *row = nullptr;
    return Guarded([&] {
      // Cleared before anything can fail, so after the end of the rows or an error the cursor
      // stands on no row and CheckCurrent refuses updates and deletes.
      current_data_ = nullptr;
      if (kind_ == Kind::kInsert) return ReportError(E_FAIL, u"An insert cursor gives no rows");
      ComPtr<IRow> next;
      RowData* data = nullptr;
      HRESULT hr =
          kind_ == Kind::kSearch ? NextFromSearch(&next, &data) : NextFromRowids(&next, &data);
      // S_FALSE, the end of the rows, leaves here too, with the caller's pointer still null.
      if (hr != S_OK) return hr;
      // An update cursor writes through the row it stands on, so it keeps it.
      if (kind_ == Kind::kUpdate) current_ = next;
      current_data_ = data;
      *row = next.Detach();
      return S_OK;
    });
  }
  HRESULT UpdateRow(IRow* row) override {
    return Guarded([&] {
      HRESULT hr = CheckCurrent();
      if (FAILED(hr)) return hr;
      if (!row) return ReportError(E_POINTER, u"No row was given");
      RowData* data = InternalData(row);
      // A row of the same core with the same fields lends its cells directly. They go to the row
      // the cursor stands on, whichever row they came from: standing on row 5 and given row 8, the
      // cursor updates row 5.
      if (data && data->core == source_.core && SameFieldsAs(*data->layout, *source_.layout)) {
        hr = source_.core->Update(current_data_->rowid, data->cells);
        if (SUCCEEDED(hr) && data != current_data_) {
          for (Cell& cell : current_data_->cells)
            cell.changed = false;
        }
        return hr;
      }
      const std::vector<Cell>* cells = nullptr;
      std::vector<Cell> scratch;
      hr = CellsOfBuffer(row, *source_.layout, &cells, &scratch);
      if (FAILED(hr)) return hr;
      // Update gets a copy because the cells may belong to the caller's buffer, which must not
      // change through this call.
      std::vector<Cell> copy = *cells;
      return source_.core->Update(current_data_->rowid, copy);
    });
  }
  HRESULT DeleteRow() override {
    return Guarded([&] {
      HRESULT hr = CheckCurrent();
      if (SUCCEEDED(hr)) hr = source_.core->Delete(current_data_->rowid);
      // Marks the row as gone, so a second DeleteRow or an UpdateRow before the next NextRow fails
      // in CheckCurrent instead of reaching the table.
      if (SUCCEEDED(hr)) current_data_->stored = false;
      return hr;
    });
  }
  HRESULT InsertRow(IRowBuffer* buffer, LONG* oid) override {
    // The ID stays -1 when the insert fails and also when it succeeds on a table without object
    // IDs.
    if (oid) *oid = -1;
    return Guarded([&] {
      if (kind_ != Kind::kInsert) return ReportError(E_FAIL, u"The cursor does not insert rows");
      const std::vector<Cell>* cells = nullptr;
      HRESULT hr = CellsOfBuffer(buffer, *source_.layout, &cells, &scratch_);
      if (FAILED(hr)) return hr;
      int64_t rowid = -1;
      // The count of lost batches is noted before the first buffered insert and not again while
      // rows are pending. CommitBatch receives this earlier count, so it can tell a loss that
      // happened after the rows joined.
      if (buffered_ && !pending_) {
        batches_lost_at_join_ = source_.core->Db()->Transaction().BatchesLost();
      }
      hr = source_.core->Insert(
          *cells, buffered_ ? TableCore::Durability::kBuffered : TableCore::Durability::kImmediate,
          &rowid);
      // A buffered row that failed may still have opened the batch, which SQLite
      // may then have taken back: the flush or the release ends it all the same.
      if (buffered_) pending_ = true;
      if (FAILED(hr)) return hr;
      if (oid && source_.core->HasOid()) *oid = static_cast<LONG>(rowid);
      return S_OK;
    });
  }
  HRESULT Flush() override {
    if (kind_ != Kind::kInsert || !pending_) return S_OK;
    const HRESULT hr = source_.core->Db()->Transaction().CommitBatch(batches_lost_at_join_);
    // Lost rows are no longer pending: the loss is reported once.
    if (SUCCEEDED(hr) || hr == GDB_E_TRANSACTION_LOST) pending_ = false;
    return hr;
  }

 protected:
  HRESULT CheckCurrent() {
    if (kind_ != Kind::kUpdate) return ReportError(E_FAIL, u"The cursor does not update rows");
    if (!current_data_ || !current_data_->stored) {
      return ReportError(E_FAIL, u"The cursor stands on no row");
    }
    return S_OK;
  }

  // Gives the row object that the next record is read into. A recycling cursor makes one row and
  // returns it again on later calls, so a caller that keeps a row from such a cursor sees its
  // values replaced by the next NextRow.
  HRESULT RowToFill(ComPtr<IRow>* row, RowData** data) {
    if (recycling_ && recycled_) {
      *row = recycled_;
      *data = recycled_data_;
      return S_OK;
    }
    RowOrigin origin{source_.core, source_.table, source_.layout, source_.feature};
    const HRESULT hr = MakeRow(origin, row, data);
    if (SUCCEEDED(hr) && recycling_) {
      recycled_ = *row;
      recycled_data_ = *data;
    }
    return hr;
  }

  HRESULT NextFromSearch(ComPtr<IRow>* row, RowData** data) {
    if (finished_) return S_FALSE;
    bool found = false;
    HRESULT hr = reader_.statement.Step(&found);
    if (FAILED(hr)) return hr;
    if (!found) {
      // Remembered because the statement is dropped on the next line; a further NextRow must not
      // step it and simply answers S_FALSE again.
      finished_ = true;
      reader_.statement = Statement();  // nothing stays open on the connection
      return S_FALSE;
    }
    hr = RowToFill(row, data);
    if (FAILED(hr)) return hr;
    // Without a row ID or a core, as for a query, there is no table row to write back to, so the
    // row is marked as not stored and read-only.
    reader_.Fill(&(*data)->cells, &(*data)->rowid);
    (*data)->stored = reader_.has_rowid && source_.core;
    (*data)->read_only = !(*data)->stored;
    return S_OK;
  }

  // Reads the next listed row that still exists. With IDs 4, 7 and 9 and row 7 deleted meanwhile,
  // the first call gives 4, the second passes 7 and gives 9, and the third answers S_FALSE. The
  // position moves on before the read, so an ID whose read failed is not tried again.
  HRESULT NextFromRowids(ComPtr<IRow>* row, RowData** data) {
    while (position_ < rowids_.size()) {
      const int64_t rowid = rowids_[position_++];
      HRESULT hr = reader_.statement.BindInteger(1, rowid);
      bool found = false;
      if (SUCCEEDED(hr)) hr = reader_.statement.Step(&found);
      if (SUCCEEDED(hr) && found) {
        hr = RowToFill(row, data);
        if (SUCCEEDED(hr)) {
          reader_.Fill(&(*data)->cells, &(*data)->rowid);
          (*data)->stored = true;
          (*data)->read_only = false;
        }
      }
      // SQLite refuses to bind a statement that is still on a row, and an unreset one would keep
      // its read open between calls. The reset comes after Fill, which needs the statement on its
      // row.
      reader_.statement.Reset();
      if (FAILED(hr)) return hr;
      if (found) return S_OK;
    }
    return S_FALSE;
  }

  CursorSource source_;
  ComPtr<IUnknown> table_;
  Kind kind_ = Kind::kSearch;
  bool recycling_ = false;
  bool buffered_ = false;
  bool pending_ = false;
  uint64_t batches_lost_at_join_ = 0;  // the connection's count when buffering began
  bool finished_ = false;
  RowReader reader_;
  std::vector<int64_t> rowids_;
  size_t position_ = 0;
  ComPtr<IRow> recycled_;
  RowData* recycled_data_ = nullptr;
  ComPtr<IRow> current_;
  // Followed only after CheckCurrent, which admits update cursors alone; there current_ keeps the
  // row behind this pointer alive even if the caller has released it.
  RowData* current_data_ = nullptr;
  std::vector<Cell> scratch_;
};

class TableCursor final : public CursorObject<TableCursor> {};

class FeatureCursor final : public CursorObject<FeatureCursor, IFeatureCursor> {
 public:
  HRESULT NextFeature(IFeature** feature) override {
    if (!feature) return E_POINTER;
    *feature = nullptr;
    ComPtr<IRow> row;
    const HRESULT hr = NextRow(row.Put());
    if (hr != S_OK) return hr;
    return row->QueryInterface(IFeature::iid, reinterpret_cast<void**>(feature));
  }
  HRESULT UpdateFeature(IFeature* feature) override { return UpdateRow(feature); }
  HRESULT DeleteFeature() override { return DeleteRow(); }
  HRESULT InsertFeature(IFeatureBuffer* buffer, LONG* oid) override {
    return InsertRow(buffer, oid);
  }
};

// Makes the cursor class of the source and hands it to `prepare` before it is given out.
template <class Prepare>
HRESULT MakeCursor(const CursorSource& source, Prepare prepare, ComPtr<ICursor>* cursor) {
  // The result is null from the start and assigned only once `prepare` has succeeded, so a failed
  // setup releases the new object and gives out no cursor.
  cursor->Reset();
  return Guarded([&] {
    if (source.feature) {
      ComPtr<FeatureCursor> made;
      HRESULT hr = com::MakeObject(&made);
      if (SUCCEEDED(hr)) hr = prepare(*made);
      if (SUCCEEDED(hr)) cursor->Assign(static_cast<ICursor*>(made.Get()));
      return hr;
    }
    ComPtr<TableCursor> made;
    HRESULT hr = com::MakeObject(&made);
    if (SUCCEEDED(hr)) hr = prepare(*made);
    if (SUCCEEDED(hr)) cursor->Assign(static_cast<ICursor*>(made.Get()));
    return hr;
  });
}

}  // namespace

HRESULT MakeSearchCursor(const CursorSource& source, RowReader reader, bool recycling,
                         ComPtr<ICursor>* cursor) {
  return MakeCursor(
      source,
      [&](auto& made) {
        made.Setup(source, Kind::kSearch, recycling);
        made.Reader() = std::move(reader);
        return S_OK;
      },
      cursor);
}

HRESULT MakeRowidCursor(const CursorSource& source, std::vector<int64_t> rowids, bool recycling,
                        bool update, ComPtr<ICursor>* cursor) {
  return MakeCursor(
      source,
      [&](auto& made) {
        made.Setup(source, update ? Kind::kUpdate : Kind::kRowids, recycling);
        made.Rowids() = std::move(rowids);
        // Both kinds read through a single prepared statement whose first parameter takes the row
        // ID, bound anew for each ID in NextFromRowids.
        return source.core->PrepareRowRead(&made.Reader());
      },
      cursor);
}

HRESULT MakeInsertCursor(const CursorSource& source, bool buffered, ComPtr<ICursor>* cursor) {
  return MakeCursor(
      source,
      [&](auto& made) {
        made.Setup(source, Kind::kInsert, false);
        made.SetBuffered(buffered);
        return S_OK;
      },
      cursor);
}

}  // namespace host::geodatabase
