// InMemoryClassBase: records, rows, cursors, searches and selections.
#include <algorithm>

#include "com/class_table.h"
#include "host/geodatabase/arguments.h"
#include "host/geodatabase/error_report.h"
#include "host/geodatabase/ids.h"
#include "host/geodatabase/memory_blob_stream.h"
#include "host/geodatabase/query_filter.h"
#include "host/geodatabase/spatial_filter.h"
#include "host/geodatabase/table_object.h"
#include "host/geodatabase/variant_equality.h"
#include "inmemory/class_base.h"
#include "inmemory/record_selection.h"
#include "inmemory/value_form.h"

namespace inmemory {

using host::geodatabase::Guarded;
using host::geodatabase::ReportError;

namespace {

// Given wherever a record's layout is no longer the class's current one. Values are found by
// position, so a record with another layout could put a value in the wrong field.
HRESULT StaleFields() {
  return ReportError(GDB_E_INVALID_FIELDS,
                     u"The fields of the class changed since the row was made");
}

// The row of a record as an IObject, for the notifications.
ComPtr<IObject> ObjectOf(const Record& record) {
  // Stays null when the record has no row yet or its row does not answer IObject. The
  // notifications are then given null.
  ComPtr<IObject> object;
  if (record.RowObject()) QueryInterfaceAs(record.RowObject(), &object);
  return object;
}

// Whether `value`, put at the binding field of `record`, would leave its
// binding as it is: nothing given, or what a read of the field gives (as a blob
// or as the bytes a record keeps).
bool KeepsBinding(const Record& record, const Variant& value) {
  if (value.Type() == VT_EMPTY) return true;
  const uint64_t bits = record.Binding();
  // A binding of 0 stands for none, so a null matches only a record that has no binding.
  if (value.Type() == VT_NULL) return bits == 0;
  std::vector<BYTE> bytes;
  if (value.Type() == (VT_ARRAY | VT_UI1)) {
    const auto [first, size] = StoredBytes(value.Get());
    bytes.assign(first, first + size);
  } else if (value.Type() != VT_UNKNOWN || !value.Get().punkVal ||
             FAILED(host::geodatabase::ReadAllBytes(value.Get().punkVal, &bytes))) {
    // A value that is neither a byte array nor an object whose bytes can be read counts as a
    // change of the binding.
    return false;
  }
  // The bytes must be the eight of the integer, in the machine's own order. A record without a
  // binding matches only an empty or null value: even eight zero bytes are refused, because bits
  // is then 0.
  return bits != 0 && bytes.size() == sizeof bits &&
         std::equal(bytes.begin(), bytes.end(), reinterpret_cast<const BYTE*>(&bits));
}

// Whether the object a value holds has no other reference than the value's:
// both counts a reference adds and takes away must say so.
bool HeldByValueAlone(const VARIANT& value) {
  if (value.vt != VT_UNKNOWN && value.vt != VT_DISPATCH) return false;
  IUnknown* object = value.punkVal;
  if (!object) return false;
  // With one owner, AddRef gives 2 and Release gives 1. An object that reports other counts is
  // taken as shared, which costs its caller no more than a copy.
  const ULONG added = object->AddRef();
  return object->Release() == 1 && added == 2;
}

}  // namespace

// Records added directly

HRESULT InMemoryClassBase::CreateFieldValues(ComPtr<FieldValues>* values) {
  return com::MakeObject(values);
}

// Only the values of `start` go to the new record; its object ID is not passed on. The record is
// not in the class's list until LinkRecord puts it there.
HRESULT InMemoryClassBase::CreateRecord(ComPtr<Record>* record, const Record* start) {
  HRESULT hr = Usable();
  if (FAILED(hr)) return hr;
  if (start && start->Layout() != layout_) return StaleFields();
  return Guarded([&] {
    record->Attach(start ? Record::Create(link_, layout_, start->Values())
                         : Record::Create(link_, layout_));
    return S_OK;
  });
}

// Takes the object ID from the values as well. A value at the binding field is passed over without
// an error.
HRESULT InMemoryClassBase::WriteRecord(Record& record, const FieldValues& values) {
  return WriteValues(record, values, ValueUse::kTakeObjectId);
}

// Converts the values by position and puts them in the record. `use` decides the two special
// fields: kTakeObjectId alone takes the object ID from the values, and kKeepBinding alone refuses
// a value that would change the binding. The binding itself is not written here under any use.
HRESULT InMemoryClassBase::WriteValues(Record& record, const FieldValues& values, ValueUse use) {
  HRESULT hr = Usable();
  if (FAILED(hr)) return hr;
  if (record.Layout() != layout_) return StaleFields();
  // Values read under an earlier layout of this class are refused, as their positions may have
  // shifted. Values with a layout foreign to the class go on and are matched by position.
  if (values.source_layout != layout_ && IsOwnLayout(values.source_layout)) return StaleFields();
  return Guarded([&] {
    // Every value is converted before any is written, so that a refused one
    // changes nothing. A record just made, which no row shows yet, is written
    // in place: a refusal drops it whole.
    const bool unseen = record.GetState() == Record::State::kUnlinked && !record.RowObject();
    RecordValues staged;
    // Staging starts from the present values, so fields that are given nothing keep what they have
    // when the staged set replaces the old one.
    if (!unseen) staged = record.Values();
    RecordValues& written = unseen ? record.Values() : staged;
    LONG oid = record.Oid();
    // The shorter of the two lists decides: with 3 values for 5 fields the last two fields stay as
    // they are, and values beyond the last field are ignored.
    const size_t count = std::min(values.values.size(), layout_->fields.size());
    for (size_t i = 0; i < count; ++i) {
      const Variant& value = values.values[i];
      const auto index = static_cast<int>(i);
      if (index == layout_->binding_index) {
        if (use == ValueUse::kKeepBinding && !KeepsBinding(record, value)) {
          return ReportError(E_INVALIDARG,
                             u"This field holds the record's binding, which only its class sets");
        }
        continue;
      }
      // Empty means "not given" and leaves the field alone. A null is a value and goes on to the
      // conversion below.
      if (value.Type() == VT_EMPTY) continue;
      if (index == layout_->oid_index) {
        // Outside kTakeObjectId an ID among the values is ignored without an error, so copying a
        // whole row does not copy its identity.
        if (use != ValueUse::kTakeObjectId) continue;
        Variant id;
        // Anything that converts to a 32-bit integer will do: the text "12" gives 12. The range is
        // not checked here; LinkRecord refuses an ID below 1.
        if (FAILED(id.ChangeType(VT_I4, &value.Get()))) {
          return ReportError(GDB_E_TYPE_MISMATCH, u"An object ID is an integer");
        }
        oid = id.Get().lVal;
        continue;
      }
      // The record keeps a shape of its own: the row or buffer it came from
      // goes on with the one it holds (a client may move it and insert again).
      const bool shape = layout_->fields[i].type == kFieldGeometry;
      Variant copy;
      HRESULT hr = shape ? host::geodatabase::CloneValue(value.Get(), &copy) : S_OK;
      Variant stored;
      if (SUCCEEDED(hr))
        hr = StoredForm(layout_->fields[i], shape ? copy.Get() : value.Get(), &stored);
      if (SUCCEEDED(hr)) hr = written.Put(i, std::move(stored));
      if (FAILED(hr)) return hr;
    }
    // Reached only when each value was accepted. The object ID is set last too, so a refusal
    // leaves it as it was, even for a record written in place.
    if (!unseen) record.Values().Replace(std::move(staged));
    record.SetOid(oid);
    return S_OK;
  });
}

HRESULT InMemoryClassBase::QueryWKSEnvelope(const Record& record, WKSEnvelope* envelope) {
  if (!envelope) return E_POINTER;
  return ShapeEnvelope(record, envelope);
}

// Puts a record that already has its object ID into the class. No listener is told and the extent
// is not touched: callers see to both.
HRESULT InMemoryClassBase::LinkRecord(Record& record) {
  HRESULT hr = Usable();
  if (FAILED(hr)) return hr;
  if (record.Layout() != layout_) return StaleFields();
  if (record.Oid() < 1) return ReportError(E_INVALIDARG, u"An object ID is 1 or more");
  hr = records_.Link(&record);
  if (FAILED(hr)) return hr;
  // Marked only once the list has taken the record, so a refused record keeps its state and can be
  // tried again.
  record.MarkLinked();
  // Keeps NextOid clear of IDs that came from outside: after a record with ID 40 is linked while
  // the highest is 12, the next number given is 41.
  RaiseHighestOid(record.Oid());
  return S_OK;
}

void InMemoryClassBase::RaiseHighestOid(LONG oid) {
  highest_oid_ = std::max(highest_oid_, oid);
}

// A number is used up as soon as it is given: if the insert then fails, the next call goes on from
// there and leaves a gap. The test against INT32_MAX comes before the increment, which would
// otherwise overflow.
HRESULT InMemoryClassBase::NextOid(LONG* oid) {
  if (highest_oid_ == INT32_MAX) return ReportError(E_FAIL, u"The class has no object ID left");
  *oid = ++highest_oid_;
  return S_OK;
}

HRESULT InMemoryClassBase::WidenExtentBy(const Record& record) {
  WKSEnvelope envelope;
  const HRESULT hr = ShapeEnvelope(record, &envelope);
  return SUCCEEDED(hr) ? ExpandExtent(&envelope) : hr;
}

// The binding

HRESULT InMemoryClassBase::UseBindingField(LONG index) {
  HRESULT hr = Usable();
  if (FAILED(hr)) return hr;
  // -1 takes the binding field away. Any other index must be a field of the class that holds
  // neither the object ID nor the shape, since those have handling of their own.
  if (index != -1 &&
      (!layout_->HasIndex(index) || index == layout_->oid_index || index == layout_->shape_index)) {
    return ReportError(E_INVALIDARG, u"The binding field is another field of the class");
  }
  return Guarded([&] {
    // The fields and the two other special indexes stay the same; only the binding index differs.
    // From here on, layout_ is what the records are compared with.
    HRESULT hr = AdoptLayout(layout_->fields, layout_->oid_index, layout_->shape_index, index);
    if (FAILED(hr)) return hr;
    // Each record in the list must follow to the new layout, or the next store or update of it
    // would be refused as stale. Records not yet linked are not in the list and keep the layout
    // they had.
    RecordList::Walk walk(records_);
    while (Record* record = walk.Next()) {
      // The binding is kept apart from the field values, so whatever the chosen field held is
      // cleared.
      if (index >= 0) record->Values().PutNull(static_cast<size_t>(index));
      // Without a binding field, no old binding may stay behind to reappear if a field is chosen
      // again later.
      if (index < 0) record->SetBinding(0);
      record->SetLayout(layout_);
    }
    return S_OK;
  });
}

HRESULT InMemoryClassBase::SetRecordBinding(LONG oid, uint64_t bits) {
  HRESULT hr = Usable();
  if (FAILED(hr)) return hr;
  if (layout_->binding_index < 0) return ReportError(E_FAIL, u"The class has no binding field");
  Record* record = records_.Find(oid);
  if (!record)
    return ReportError(GDB_E_ROW_NOT_FOUND, u"No record of the class has this object ID");
  // Setting 0 takes the binding away, as GetRecordBinding reports 0 as none.
  record->SetBinding(bits);
  return S_OK;
}

HRESULT InMemoryClassBase::GetRecordBinding(LONG oid, uint64_t* bits) {
  if (!bits) return E_POINTER;
  *bits = 0;
  HRESULT hr = Usable();
  if (FAILED(hr)) return hr;
  Record* record = records_.Find(oid);
  if (!record)
    return ReportError(GDB_E_ROW_NOT_FOUND, u"No record of the class has this object ID");
  *bits = record->Binding();
  // S_FALSE says that the record exists but has no binding. SUCCEEDED is true for it as well, so a
  // caller that needs a binding must test the bits or compare with S_OK.
  return *bits ? S_OK : S_FALSE;
}

// RecordOwner

HRESULT InMemoryClassBase::GiveTable(ITable** table) {
  *table = static_cast<ITable*>(this);
  // The caller gets a reference of its own and must release it.
  AddRef();
  return S_OK;
}

// Serves both a row already in the class, whose change is announced, and a new row or buffer,
// which is numbered if need be and linked.
HRESULT InMemoryClassBase::StoreRecord(Record& record) {
  HRESULT hr = Usable();
  if (FAILED(hr)) return hr;
  if (record.Layout() != layout_) return StaleFields();
  if (record.GetState() == Record::State::kLinked) {
    // A refusal by the notification ends the store before the extent is widened.
    hr = NotifyStore(ObjectOf(record).Get());
    return SUCCEEDED(hr) ? WidenExtentBy(record) : hr;
  }
  // A new row or a buffer joins the class; a buffer gets its object ID now.
  const bool numbered = record.Oid() < 1;
  // CreateRow and CreateFeature reserve an ID as the row is made, so only buffers come here
  // without one.
  if (numbered) {
    LONG oid = 0;
    hr = NextOid(&oid);
    if (FAILED(hr)) return hr;
    record.SetOid(oid);
  }
  hr = LinkRecord(record);
  if (FAILED(hr)) {
    // Back to unnumbered, so that a later store asks for a fresh ID. An ID that the row had
    // beforehand is kept.
    if (numbered) record.SetOid(-1);
    return hr;
  }
  hr = WidenExtentBy(record);
  // Told after linking, so that a listener can already find the record in the class by its ID.
  NotifyCreate(ObjectOf(record).Get());
  return hr;
}

HRESULT InMemoryClassBase::DeleteRecord(Record& record) {
  HRESULT hr = Usable();
  if (FAILED(hr)) return hr;
  if (record.GetState() != Record::State::kLinked) {
    return ReportError(E_FAIL, u"The row is not in its table");
  }
  // The notification comes while the record is still linked, and a refusal keeps it in the class.
  // It is given the record's row, so a caller that holds only a record calls EnsureRow first.
  hr = OnRowDeleting(record.Row());
  if (FAILED(hr)) return hr;
  records_.Unlink(&record);
  return S_OK;
}

HRESULT InMemoryClassBase::EnsureRow(Record& record) {
  // With no place to put an interface, MakeRowFor only makes the row and attaches the record; the
  // interface ID passed is then not used.
  return record.RowObject() ? S_OK : MakeRowFor(record, IUnknown::iid, nullptr);
}

// While a hold lives, MakeRowFor makes rows through one class factory and spares COM the lookup of
// the class for each row. If no factory can be had, row_factory_ stays as it was, and without one
// MakeRowFor falls back on CoCreateInstance.
InMemoryClassBase::RowFactoryHold::RowFactoryHold(InMemoryClassBase& owner)
    : owner_(owner), outer_(owner.row_factory_) {
  ComPtr<IClassFactory> factory;
  if (owner_.IsCreated() &&
      SUCCEEDED(CoGetClassObject(owner_.row_clsid_, CLSCTX_INPROC_SERVER, nullptr,
                                 IClassFactory::iid, factory.PutVoid()))) {
    owner_.row_factory_ = std::move(factory);
  }
}

InMemoryClassBase::RowFactoryHold::~RowFactoryHold() {
  // Puts back what was there before, so holds may nest: an inner one restores the outer one's
  // factory, and the outermost restores the first state. They must therefore end in the reverse
  // order of their making.
  owner_.row_factory_ = std::move(outer_);
}

HRESULT InMemoryClassBase::MakeRowFor(Record& record, REFIID riid, void** made) {
  // The row is asked for the attach interface as it is made: a class whose
  // objects do not answer it makes no rows of this class.
  ComPtr<IRowRecordAttach> attach;
  HRESULT hr = row_factory_
                   ? row_factory_->CreateInstance(nullptr, IRowRecordAttach::iid, attach.PutVoid())
                   : CoCreateInstance(row_clsid_, nullptr, CLSCTX_INPROC_SERVER,
                                      IRowRecordAttach::iid, attach.PutVoid());
  if (hr == E_NOINTERFACE || (SUCCEEDED(hr) && !attach)) {
    return ReportError(E_NOINTERFACE, u"The rows of the class take no record");
  }
  if (FAILED(hr)) return ReportError(hr, u"The rows of the class cannot be made");
  hr = attach->AttachRecord(&record);
  // The caller's interface is asked for only after the record is attached, and carries its own
  // reference; the one in `attach` ends with this method.
  if (SUCCEEDED(hr) && made) hr = attach->QueryInterface(riid, made);
  return hr;
}

// Makes an unlinked record and a row over it; the record joins the class when it is stored or
// inserted. `reserveOid` is true for rows and features, which show their ID at once, and false for
// buffers, which are numbered later. `riid` must name the interface that `row` really points to,
// since callers cast their pointer to void**.
HRESULT InMemoryClassBase::NewRow(bool reserveOid, REFIID riid, void** row,
                                  ComPtr<Record>* madeRecord, const Record* start) {
  if (!row) return E_POINTER;
  *row = nullptr;
  ComPtr<Record> record;
  HRESULT hr = CreateRecord(&record, start);
  if (SUCCEEDED(hr) && reserveOid) {
    LONG oid = 0;
    hr = NextOid(&oid);
    record->SetOid(oid);
  }
  if (SUCCEEDED(hr)) hr = MakeRowFor(*record, riid, row);
  if (SUCCEEDED(hr) && madeRecord) *madeRecord = std::move(record);
  return hr;
}

HRESULT InMemoryClassBase::CreateOwnRowBuffer(IRowBuffer** buffer, ComPtr<Record>* record,
                                              const Record* start) {
  if (!record) return E_POINTER;
  // `start` lets the new buffer begin with the values of another record, under the rules of
  // CreateRecord.
  return NewRow(false, IRowBuffer::iid, reinterpret_cast<void**>(buffer), record, start);
}

// Rows are made on the first request for a record, and later lookups give the same row object
// again. A null record is the result of a failed Find and is reported as not found, so callers
// need not test for it.
HRESULT InMemoryClassBase::RowOf(Record* record, REFIID riid, void** row) {
  if (!row) return E_POINTER;
  *row = nullptr;
  if (!record)
    return ReportError(GDB_E_ROW_NOT_FOUND, u"No record of the class has this object ID");
  HRESULT hr = EnsureRow(*record);
  if (FAILED(hr)) return hr;
  // The row interfaces the record keeps at hand spare a query for each lookup.
  IUnknown* answer = riid == IRow::iid ? record->Row() : nullptr;
  if (riid == IFeature::iid) answer = record->Feature();
  if (!answer) return record->RowObject()->QueryInterface(riid, row);
  // The record's pointer is only borrowed, so the caller needs a reference of its own.
  answer->AddRef();
  *row = answer;
  return S_OK;
}

HRESULT InMemoryClassBase::ValuesOf(IRowBuffer* buffer, ComPtr<FieldValues>* values) {
  if (!buffer) return E_POINTER;
  HRESULT hr = CreateFieldValues(values);
  if (FAILED(hr)) return hr;
  ComPtr<IRowValuesExport> export_;
  // A row that can hand over its values does so in one step. Others are read field by field
  // through the public interface, which works for rows of any class.
  if (SUCCEEDED(QueryInterfaceAs(buffer, &export_))) return export_->HandValuesTo(values->Get());
  ComPtr<IFields> fields;
  LONG count = 0;
  hr = buffer->get_Fields(fields.Put());
  if (SUCCEEDED(hr) && fields) hr = fields->get_FieldCount(&count);
  // Stops at the first field that cannot be read, and the failure goes to the caller. A buffer
  // that gives no fields has a count of 0 and yields no values.
  for (LONG i = 0; SUCCEEDED(hr) && i < count; ++i) {
    Variant value;
    hr = buffer->get_Value(i, value.Put());
    if (SUCCEEDED(hr)) hr = (*values)->put_Value(i, value.Get());
  }
  return hr;
}

// Takes the record's own row or a foreign one. The own row shows this record's values directly, so
// nothing is copied and only the notification and the extent remain. A foreign row has its values
// copied in, without its object ID and without leave to change the binding.
HRESULT InMemoryClassBase::UpdateRecord(Record& record, IRow* row) {
  HRESULT hr = Usable();
  if (FAILED(hr)) return hr;
  if (!row) return E_POINTER;
  if (record.GetState() != Record::State::kLinked)
    return ReportError(E_FAIL, u"The row was deleted");
  if (!IsSameObject(row, record.RowObject())) {
    // The notification comes first: a refusal leaves the record as it was.
    ComPtr<FieldValues> values;
    hr = ValuesOf(row, &values);
    if (SUCCEEDED(hr)) hr = NotifyUpdate(ObjectOf(record).Get());
    if (SUCCEEDED(hr)) hr = WriteValues(record, *values, ValueUse::kKeepBinding);
    return SUCCEEDED(hr) ? WidenExtentBy(record) : hr;
  }
  hr = NotifyUpdate(ObjectOf(record).Get());
  return SUCCEEDED(hr) ? WidenExtentBy(record) : hr;
}

// Inserts a copy: the buffer keeps its own record and can be filled and inserted again. An object
// ID among the values is ignored, and the new one is returned in `oid`, which holds -1 until the
// insert succeeds.
HRESULT InMemoryClassBase::InsertBuffer(IRowBuffer* buffer, LONG* oid) {
  if (oid) *oid = -1;
  HRESULT hr = Usable();
  if (FAILED(hr)) return hr;
  ComPtr<FieldValues> values;
  ComPtr<Record> record;
  hr = ValuesOf(buffer, &values);
  if (SUCCEEDED(hr)) hr = CreateRecord(&record);
  // The binding of the row copied, if it has one, does not come along.
  if (SUCCEEDED(hr)) hr = WriteValues(*record, *values, ValueUse::kDropBinding);
  return SUCCEEDED(hr) ? LinkInserted(*record, oid) : hr;
}

// Takes the buffer's own record into the class without copying its values. The buffer is from then
// on the row of a linked record, so the same one cannot be inserted twice: the state test below
// refuses it.
HRESULT InMemoryClassBase::InsertOwnRecord(Record& record, LONG* oid) {
  if (oid) *oid = -1;
  HRESULT hr = Usable();
  if (FAILED(hr)) return hr;
  if (record.Layout() != layout_) return StaleFields();
  if (record.GetState() != Record::State::kUnlinked || record.Oid() >= 1 || !record.RowObject()) {
    return ReportError(E_INVALIDARG, u"Only a row buffer of the class is taken in whole");
  }
  if (layout_->shape_index >= 0) {
    // As an insert copies the shape: whoever put it goes on with their own.
    // A shape the record alone holds has nobody to move it, and is kept.
    const auto at = static_cast<size_t>(layout_->shape_index);
    // A plain VARIANT adds no reference, so the count tested next is not raised by this look at
    // the shape.
    const VARIANT shape = record.Values().Peek(at);
    if (HeldByValueAlone(shape)) return LinkInserted(record, oid);
    Variant copy;
    hr = host::geodatabase::CloneValue(shape, &copy);
    if (SUCCEEDED(hr)) hr = record.Values().Put(at, std::move(copy));
    if (FAILED(hr)) return hr;
  }
  return LinkInserted(record, oid);
}

// Common end of both inserts: number, link, widen the extent. Unlike StoreRecord it raises no
// create notification.
HRESULT InMemoryClassBase::LinkInserted(Record& record, LONG* oid) {
  LONG next = 0;
  HRESULT hr = NextOid(&next);
  if (FAILED(hr)) return hr;
  record.SetOid(next);
  hr = LinkRecord(record);
  if (FAILED(hr)) {
    // Unnumbered again, because InsertOwnRecord accepts only a record without an ID.
    record.SetOid(-1);
    return hr;
  }
  hr = WidenExtentBy(record);
  if (SUCCEEDED(hr) && oid) *oid = next;
  return hr;
}

// Turns a filter into a choice: all records or a list of IDs, either one narrowed by an envelope
// if the filter has a geometry. A null filter leaves the default choice, which is every record.
HRESULT InMemoryClassBase::ChooseRecords(IQueryFilter* filter, RecordChoice* choice) {
  *choice = RecordChoice();
  HRESULT hr = Usable();
  if (FAILED(hr) || !filter) return hr;
  return Guarded([&] {
    host::geodatabase::FilterText text;
    HRESULT hr = host::geodatabase::ReadFilter(filter, &text);
    if (FAILED(hr)) return hr;
    if (!text.prefix.empty()) {
      return ReportError(E_INVALIDARG, u"A search of an in-memory class takes no prefix clause");
    }
    ComPtr<ISpatialFilter> spatial;
    ComPtr<IGeometry> geometry;
    if (SUCCEEDED(QueryInterfaceAs(filter, &spatial))) hr = spatial->get_Geometry(geometry.Put());
    if (SUCCEEDED(hr) && geometry) {
      ComPtr<IEnvelope> box;
      hr = geometry->get_Envelope(box.Put());
      WKSEnvelope& e = choice->envelope;
      // Only the bounding box of the filter's geometry is kept, so records are tested against that
      // box and not against the exact shape.
      if (SUCCEEDED(hr)) hr = box->QueryCoords(&e.XMin, &e.YMin, &e.XMax, &e.YMax);
      choice->by_envelope = true;
    }
    if (SUCCEEDED(hr) && !IsBlankClause(text.where)) {
      // The where clause is settled now, into IDs. The envelope is left for Meets, which whoever
      // uses the choice must call for each record.
      choice->all = false;
      hr = query_.Select(text.where, *layout_, &choice->oids);
    }
    return hr;
  });
}

HRESULT InMemoryClassBase::Cursor(IQueryFilter* filter, CursorKind kind, ComPtr<ICursor>* cursor) {
  RecordChoice choice;
  // An insert cursor chooses no records, so its filter is not looked at.
  HRESULT hr = kind == CursorKind::kInsert ? Usable() : ChooseRecords(filter, &choice);
  return SUCCEEDED(hr) ? MakeRecordCursor(*this, kind, std::move(choice), cursor) : hr;
}

HRESULT InMemoryClassBase::CountOf(IQueryFilter* filter, LONG* count) {
  if (!count) return E_POINTER;
  *count = 0;
  RecordChoice choice;
  const HRESULT hr = ChooseRecords(filter, &choice);
  if (FAILED(hr)) return hr;
  // With no condition at all the list's own count is enough. With an envelope only, each record is
  // walked and tested; with a where clause, only the IDs it gave are looked up.
  if (choice.all && !choice.by_envelope) {
    *count = static_cast<LONG>(records_.Count());
    return S_OK;
  }
  if (choice.all) {
    RecordList::Walk walk(records_);
    while (Record* record = walk.Next())
      *count += choice.Meets(*record) ? 1 : 0;
    return S_OK;
  }
  for (LONG oid : choice.oids) {
    // An ID without a record counts as nothing. If the clause gave 3, 7 and 9 and record 7 lies
    // outside the envelope, the count is 2.
    const Record* record = records_.Find(oid);
    *count += record && choice.Meets(*record) ? 1 : 0;
  }
  return S_OK;
}

// ITable

HRESULT InMemoryClassBase::CreateRow(IRow** row) {
  return NewRow(true, IRow::iid, reinterpret_cast<void**>(row));
}

HRESULT InMemoryClassBase::GetRow(LONG oid, IRow** row) {
  if (!row) return E_POINTER;
  *row = nullptr;
  const HRESULT hr = Usable();
  return SUCCEEDED(hr) ? RowOf(records_.Find(oid), IRow::iid, reinterpret_cast<void**>(row)) : hr;
}

HRESULT InMemoryClassBase::GetRows(VARIANT oids, VARIANT_BOOL, ICursor** cursor) {
  if (!cursor) return E_POINTER;
  *cursor = nullptr;
  HRESULT hr = Usable();
  if (FAILED(hr)) return hr;
  return Guarded([&] {
    std::vector<int64_t> read;
    HRESULT hr = host::geodatabase::ReadOids(oids, &read);
    if (FAILED(hr)) return hr;
    RecordChoice choice;
    choice.all = false;
    for (int64_t oid : read) {
      // No record can have an ID outside the 32-bit range, so such IDs are dropped. Narrowing them
      // instead could hit another record: 4294967301 would become 5.
      if (oid >= INT32_MIN && oid <= INT32_MAX) choice.oids.push_back(static_cast<LONG>(oid));
    }
    ComPtr<ICursor> made;
    hr = MakeRecordCursor(*this, CursorKind::kSearch, std::move(choice), &made);
    if (SUCCEEDED(hr)) *cursor = made.Detach();
    return hr;
  });
}

HRESULT InMemoryClassBase::CreateRowBuffer(IRowBuffer** buffer) {
  return NewRow(false, IRowBuffer::iid, reinterpret_cast<void**>(buffer));
}

HRESULT InMemoryClassBase::UpdateSearchedRows(IQueryFilter*, IRowBuffer*) {
  return E_NOTIMPL;
}

HRESULT InMemoryClassBase::DeleteSearchedRows(IQueryFilter* filter) {
  return Guarded([&] {
    RecordChoice choice;
    HRESULT hr = ChooseRecords(filter, &choice);
    if (FAILED(hr)) return hr;
    // The records are gathered first, each with a reference, because deleting takes them out of
    // the list being walked and the notifications run other code in between.
    std::vector<ComPtr<Record>> chosen;
    if (choice.all) {
      RecordList::Walk walk(records_);
      while (Record* record = walk.Next()) {
        if (choice.Meets(*record)) chosen.emplace_back(record);
      }
    } else {
      for (LONG oid : choice.oids) {
        Record* record = records_.Find(oid);
        if (record && choice.Meets(*record)) chosen.emplace_back(record);
      }
    }
    for (const ComPtr<Record>& record : chosen) {
      // A listener to an earlier deletion may have deleted this one already, which is no error
      // here.
      if (record->GetState() != Record::State::kLinked) continue;
      hr = EnsureRow(*record);
      if (SUCCEEDED(hr)) hr = DeleteRecord(*record);
      // The first refusal ends the loop, and the records deleted before it stay deleted.
      if (FAILED(hr)) return hr;
    }
    return S_OK;
  });
}

HRESULT InMemoryClassBase::RowCount(IQueryFilter* filter, LONG* count) {
  return CountOf(filter, count);
}

HRESULT InMemoryClassBase::Search(IQueryFilter* filter, VARIANT_BOOL, ICursor** cursor) {
  if (!cursor) return E_POINTER;
  *cursor = nullptr;
  ComPtr<ICursor> made;
  const HRESULT hr = Cursor(filter, CursorKind::kSearch, &made);
  // Handed over only on success, so the caller's pointer stays null after a failure.
  if (SUCCEEDED(hr)) *cursor = made.Detach();
  return hr;
}

HRESULT InMemoryClassBase::Update(IQueryFilter* filter, VARIANT_BOOL, ICursor** cursor) {
  if (!cursor) return E_POINTER;
  *cursor = nullptr;
  ComPtr<ICursor> made;
  const HRESULT hr = Cursor(filter, CursorKind::kUpdate, &made);
  if (SUCCEEDED(hr)) *cursor = made.Detach();
  return hr;
}

HRESULT InMemoryClassBase::Insert(VARIANT_BOOL, ICursor** cursor) {
  if (!cursor) return E_POINTER;
  *cursor = nullptr;
  ComPtr<ICursor> made;
  const HRESULT hr = Cursor(nullptr, CursorKind::kInsert, &made);
  if (SUCCEEDED(hr)) *cursor = made.Detach();
  return hr;
}

// The selection is given the IDs that match now, and the filter is not kept with it. The two
// option numbers and the workspace are ignored.
HRESULT InMemoryClassBase::Select(IQueryFilter* filter, LONG, LONG, IWorkspace*,
                                  ISelectionSet** selection) {
  if (!selection) return E_POINTER;
  *selection = nullptr;
  return Guarded([&] {
    RecordChoice choice;
    HRESULT hr = ChooseRecords(filter, &choice);
    if (FAILED(hr)) return hr;
    std::vector<LONG> oids;
    if (choice.all) {
      RecordList::Walk walk(records_);
      while (Record* record = walk.Next()) {
        if (choice.Meets(*record)) oids.push_back(record->Oid());
      }
    } else {
      for (LONG oid : choice.oids) {
        const Record* record = records_.Find(oid);
        if (record && choice.Meets(*record)) oids.push_back(oid);
      }
    }
    return MakeRecordSelection(*this, std::move(oids), selection);
  });
}

// IFeatureClass: rows as features

HRESULT InMemoryClassBase::CreateFeature(IFeature** feature) {
  return NewRow(true, IFeature::iid, reinterpret_cast<void**>(feature));
}

HRESULT InMemoryClassBase::GetFeature(LONG oid, IFeature** feature) {
  if (!feature) return E_POINTER;
  *feature = nullptr;
  const HRESULT hr = Usable();
  // Goes through the same record and row object as GetRow, asked here for its feature interface.
  return SUCCEEDED(hr) ? RowOf(records_.Find(oid), IFeature::iid, reinterpret_cast<void**>(feature))
                       : hr;
}

namespace {

// `cursor` is taken by reference because callers fill it in the call that gives `made`. By the
// time this body runs both are settled, whichever argument was evaluated first. The query adds the
// caller's reference, and the caller's local one goes when it returns.
HRESULT AsFeatureCursor(HRESULT made, ComPtr<ICursor>& cursor, IFeatureCursor** out) {
  return SUCCEEDED(made)
             ? cursor->QueryInterface(IFeatureCursor::iid, reinterpret_cast<void**>(out))
             : made;
}

}  // namespace

HRESULT InMemoryClassBase::GetFeatures(VARIANT oids, VARIANT_BOOL recycling,
                                       IFeatureCursor** cursor) {
  if (!cursor) return E_POINTER;
  *cursor = nullptr;
  ComPtr<ICursor> rows;
  return AsFeatureCursor(GetRows(oids, recycling, rows.Put()), rows, cursor);
}

HRESULT InMemoryClassBase::CreateFeatureBuffer(IFeatureBuffer** buffer) {
  return NewRow(false, IFeatureBuffer::iid, reinterpret_cast<void**>(buffer));
}

HRESULT InMemoryClassBase::FeatureCount(IQueryFilter* filter, LONG* count) {
  return CountOf(filter, count);
}

HRESULT InMemoryClassBase::Search(IQueryFilter* filter, VARIANT_BOOL, IFeatureCursor** cursor) {
  if (!cursor) return E_POINTER;
  *cursor = nullptr;
  ComPtr<ICursor> rows;
  return AsFeatureCursor(Cursor(filter, CursorKind::kSearch, &rows), rows, cursor);
}

HRESULT InMemoryClassBase::Update(IQueryFilter* filter, VARIANT_BOOL, IFeatureCursor** cursor) {
  if (!cursor) return E_POINTER;
  *cursor = nullptr;
  ComPtr<ICursor> rows;
  return AsFeatureCursor(Cursor(filter, CursorKind::kUpdate, &rows), rows, cursor);
}

HRESULT InMemoryClassBase::Insert(VARIANT_BOOL, IFeatureCursor** cursor) {
  if (!cursor) return E_POINTER;
  *cursor = nullptr;
  ComPtr<ICursor> rows;
  // The null filter is fine here, as Cursor does not read it for inserts.
  return AsFeatureCursor(Cursor(nullptr, CursorKind::kInsert, &rows), rows, cursor);
}

// ITableWrite2, ITableWriteImpl, ITableImpl

HRESULT InMemoryClassBase::DeleteRows(ISet* rows) {
  return host::geodatabase::DeleteEachRow(rows);
}

HRESULT InMemoryClassBase::InsertRows(VARIANT_BOOL useBuffering, ICursor** cursor) {
  // The class name in front makes this a direct call, which a derived class's override of Insert
  // does not catch. The type of `cursor` picks the ICursor version over the feature one. The
  // methods below work alike.
  return InMemoryClassBase::Insert(useBuffering, cursor);
}
HRESULT InMemoryClassBase::UpdateRows(IQueryFilter* filter, VARIANT_BOOL recycling,
                                      ICursor** cursor) {
  return InMemoryClassBase::Update(filter, recycling, cursor);
}
HRESULT InMemoryClassBase::InsertRowsEx(VARIANT_BOOL useBuffering, ICursor** cursor) {
  return InMemoryClassBase::Insert(useBuffering, cursor);
}
HRESULT InMemoryClassBase::UpdateRowsEx(IQueryFilter* filter, VARIANT_BOOL recycling,
                                        ICursor** cursor) {
  return InMemoryClassBase::Update(filter, recycling, cursor);
}

HRESULT InMemoryClassBase::GetRowBasic(LONG oid, IRow** row) {
  // Also a direct call, so the basic lookup gives this class's own row even where GetRow is
  // overridden.
  return InMemoryClassBase::GetRow(oid, row);
}

}  // namespace inmemory
