// SchematicAssociatedObjectHelper: the value of a named field of the source row
// an element (or a stored element row) stands for.
//
// Its class object keeps one instance per thread, so every associated-field
// attribute of a thread shares one helper and one cache: the workspace and
// object class of the last source (SourceClassCache), the last source row and
// the index of the last field name asked for. One row so serves any number of
// fields of one element in a row.
//
// The last object is kept without a count and only compared. A pointer alone
// cannot tell a new object from a freed one whose memory it took, so each
// resolution of an in-memory object writes a fresh stamp into the object's
// user data and keeps it: the object is the same only while it still holds
// that stamp. A stored row object is the same while it stands for the same
// object ID (a cursor may reuse one object for another row).
#pragma once

#include <cstdint>

#include "attributes/source_rows.h"
#include "frame/unknown.h"
#include "interfaces/attributes.h"

namespace orvo {

class SchematicAssociatedObjectHelper final
    : public Unknown,
      public Delegating<SchematicAssociatedObjectHelper, ISchematicAssociatedObjectHelper> {
 public:
  explicit SchematicAssociatedObjectHelper(IUnknown* outer = nullptr) : Unknown(outer) {}

  const OLECHAR* GetClassName() override { return u"SchematicAssociatedObjectHelper"; }
  HRESULT GetClassID(CLSID* clsid) override;

  // ISchematicAssociatedObjectHelper
  HRESULT GetAssociatedValue(IUnknown* object, BSTR fieldName, VARIANT* value) override;

 protected:
  HRESULT InternalQueryInterface(REFIID riid, void** out) override;

 private:
  bool HasObjectChanged(IUnknown* object);
  // Brings the row and the field index up to date for the object.
  HRESULT Refresh(IUnknown* object, BSTR fieldName);
  HRESULT ResolveInMemory(IUnknown* object, BSTR fieldName);
  HRESULT ResolveStoredRow(IUnknown* object, BSTR fieldName);
  // Gives the in-memory object a new stamp and keeps it.
  void StampObject(IUnknown* object);
  void FindFieldIndex(BSTR fieldName);

  LONG fieldIndex_ = -2;
  LONG objectIdStamp_ = -2;  // the object ID of the last stored row
  uint64_t objectStamp_ = 0;  // the stamp written into the last in-memory object
  ComPtr<IRow> row_;
  SourceClassCache sources_;
  const void* lastObject_ = nullptr;  // only compared, never used
};

}  // namespace orvo
