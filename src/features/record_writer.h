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
  explicit RecordWriter(IUnknown* row) {
    QueryInterfaceAs(row, &values_);
    QueryInterfaceAs(row, &shape_);
  }

  // E_FAIL for a row without the writer.
  HRESULT Put(LONG index, const VARIANT& value) const {
    return values_ ? values_->WriteValue(index, value) : E_FAIL;
  }
  HRESULT PutShape(IGeometry* shape) const { return shape_ ? shape_->WriteShape(shape) : E_FAIL; }

 private:
  ComPtr<IRowValueWrite> values_;
  ComPtr<IRowShapeWrite> shape_;
};

}  // namespace orvo
