// StoredElement: one row of an element class's table "SCH%dE_", as the stored
// element of a stored diagram.
//
// It stands for the row it was read with: reads give the row's values, writes
// (put_Value, the writers and the shape) change it in memory, and Store writes
// it into the element table. It answers the host's feature interfaces for the
// row, and tells its stored element class, its stored diagram, its name
// (SCHEMATICTID) and its identity: the source object of its primary
// association (DATASOURCEID, UCID, UOID) and its own object ID.
#pragma once

#include <vector>

#include "com/com_object.h"
#include "storage/interfaces.h"

namespace storage {

class StoredElementClass;

class StoredElement final
    : public com::Object<StoredElement, IStoredElement, IStoredElementInfo, IStoredElementIdentity,
                         IFeature, IRowValueWrite, IRowShapeWrite> {
 public:
  StoredElement(ComPtr<StoredElementClass> elementClass, ComPtr<IStoredDiagram> diagram,
                ComPtr<IFeature> row);

  // Stands for another row of the same class from now on (a recycling cursor's).
  void StandFor(ComPtr<IFeature> row) { row_ = std::move(row); }

  // IStoredElement, IStoredElementInfo (get_Name serves both), IRowBuffer, IRow
  HRESULT get_Name(BSTR* name) override;
  HRESULT get_Value(LONG index, VARIANT* value) override;
  HRESULT get_Fields(IFields** fields) override;
  HRESULT get_OID(LONG* oid) override;
  HRESULT get_StoredDiagram(IStoredDiagram** diagram) override;
  HRESULT get_PropertySet(IPropertySet** properties) override;
  HRESULT get_StoredElementClass(IStoredElementClass** elementClass) override;

  // IStoredElementIdentity
  HRESULT GetSourceObject(LONG* classId, LONG* objectId) override;
  HRESULT get_DataSourceID(LONG* dataSourceId) override;
  HRESULT get_ObjectID(LONG* objectId) override;

  // IRowBuffer, IRow, IObject, IFeature
  HRESULT put_Value(LONG index, VARIANT value) override;
  HRESULT get_HasOID(VARIANT_BOOL* hasOID) override;
  HRESULT get_Table(ITable** table) override;
  HRESULT Store() override;
  HRESULT Delete() override;
  HRESULT get_Class(IObjectClass** objectClass) override;
  HRESULT get_ShapeCopy(IGeometry** shape) override;
  HRESULT get_Shape(IGeometry** shape) override;
  HRESULT putref_Shape(IGeometry* shape) override;
  HRESULT get_Extent(IEnvelope** extent) override;
  HRESULT get_FeatureType(LONG* type) override;

  // IRowValueWrite, IRowShapeWrite
  HRESULT WriteValue(LONG index, VARIANT value) override;
  HRESULT WriteShape(IGeometry* shape) override;
  HRESULT get_ShapeFieldIndex(LONG* index) override;

 private:
  // A stored ID column: NULL gives -2.
  HRESULT ReadId(LONG column, LONG* id);

  ComPtr<StoredElementClass> class_;
  ComPtr<IStoredDiagram> diagram_;
  ComPtr<IFeature> row_;
};

// A new enumerator of the rows of `classes` that belong to the stored diagram
// (DIAGRAMCLASSID `templateId`, DIAGRAMOBJECTID the diagram's ID), class after
// class; it reads each class's rows as the walk reaches them.
HRESULT MakeStoredElementEnumerator(std::vector<ComPtr<StoredElementClass>> classes,
                                    IStoredDiagram* diagram, LONG templateId,
                                    IEnumStoredElement** elements);

// An update cursor of the element class over `rows`, an update cursor of its
// element table: each row comes as a stored element (of no stored diagram), so
// that it tells its identity, and a stored element it gave is written back as
// the table's row it stands for. A recycling cursor hands out one stored
// element again and again. Everything else goes to `rows`.
HRESULT MakeStoredElementUpdateCursor(ComPtr<StoredElementClass> elementClass,
                                      ComPtr<ICursor> rows, bool recycling, ICursor** cursor);

}  // namespace storage
