// The fill's way into a record it is filling: the row's own value and shape
// writers, which the plain feature inside every feature kind answers. They
// write the record as it is, past the rules a feature keeps for its clients
// (which take only SUBTYPE, and the shape through the element).
#pragma once

#include "com/com_ptr.h"
#include "host/geodatabase/table_interfaces.h"

namespace orvo {

class RecordWriter {
 public:
  explicit RecordWriter(IUnknown* row) : row_(row) {}

  // E_FAIL for a row without the writer. The writer is asked for at the first
  // put: a new record of a class without attribute fields takes none this way.
  HRESULT Put(LONG index, const VARIANT& value) const {
    if (!asked_) {
      asked_ = true;
      QueryInterfaceAs(row_, &values_);
    }
    return values_ ? values_->WriteValue(index, value) : E_FAIL;
  }
  // The shape writer is asked for here: most fills write no shape this way.
  HRESULT PutShape(IGeometry* shape) const {
    ComPtr<IRowShapeWrite> writer;
    if (!row_ || FAILED(QueryInterfaceAs(row_, &writer)) || !writer) return E_FAIL;
    return writer->WriteShape(shape);
  }

 private:
  IUnknown* row_;  // not counted: the writer lives within the caller's hold on the row
  mutable ComPtr<IRowValueWrite> values_;
  mutable bool asked_ = false;
};

}  // namespace orvo
