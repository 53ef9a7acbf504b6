// SchematicElementClass: the kind of a set of diagram elements.
//
// Beside what every object class has (schematic_object_class.h) an element
// class has an element type (1 node, 2 link, 3 drawing, 4 node on link, 5
// sublink) fixed for its life, a geometry type, the source object class its
// elements stand for, and the stored tables of its elements. Its class query
// gives one row per element of a diagram: the class makes the diagram's
// elements from it (element_creation.cpp), and selects the attributes that
// take part in each occasion (attribute_selection.cpp).
//
// The dataset makes one per row of "SCH%d_ELTCLASS" (InitFromRow) and one per
// creation (InitNew), keeps it in its element-class registry, has it resolve
// its parent once every class is loaded and terminates it when it lets go of
// everything.
#pragma once

#include "classes/object_class_of.h"
#include "classes/private_sides.h"
#include "host/geodatabase/table_interfaces.h"
#include "interfaces/dataset_containers.h"
#include "interfaces/diagram.h"
#include "storage/interfaces.h"

namespace orvo {

class MireloElementObject;

class SchematicElementClass final
    : public ObjectClassOf<SchematicElementClass, ISchematicElementClass>,
      public Delegating<SchematicElementClass, ISchematicElementClassContainer>,
      public Delegating<SchematicElementClass, ISchematicElementAssociationContainer>,
      public Delegating<SchematicElementClass, IClassHelper> {
 public:
  explicit SchematicElementClass(IUnknown* outer = nullptr);
  ~SchematicElementClass() override;

  const OLECHAR* GetClassName() override { return u"SchematicElementClass"; }
  HRESULT GetClassID(CLSID* clsid) override;

  // The class of a row of "SCH%d_ELTCLASS": E_FAIL for a null dataset or row;
  // else the first failing read (SCHSTG_E_CORRUPT for an element type outside
  // 1 to 5), the class keeping its start values but for the dataset and what
  // the query and attribute reads put in.
  HRESULT InitFromRow(SchematicDataset* dataset, IRow* row);
  // A new class of that name and element type.
  HRESULT InitNew(SchematicDataset* dataset, BSTR name, LONG elementType);

  LONG ElementType() const { return elementType_; }

  // Makes one element of the class's kind in `net` from a row of its query:
  // SCH_E_ELEMENT_EXISTS (argument "name (class)") when the net holds the name
  // for the class's element type already.
  HRESULT CreateMireloElementByType(LONG loadMode, BSTR name, IMireloNet* net,
                                    IEnumSchematicAttribute* attributes);
  // The SQL text with its "?" filled for `context`, a diagram or a stored diagram.
  HRESULT BuildQueryText(ISchematicObject* context, BSTR* text);
  // Sets the dataset's "SCH_TypeName" to the class's name; S_OK.
  HRESULT SetTypeNameContext();

  // -------------------------------------------------------------------------
  // SchematicObjectClass
  HRESULT IsReservedAttribute(ISchematicAttribute* attribute, VARIANT_BOOL* reserved) override;
  bool IsAttributeClassAllowed(IUID* kind) override;
  HRESULT ExecuteQuery(ISchematicObject* subject, IUnknown** result) override;

  // ISchematicObjectClassImpl: a new ID makes the geometry type be computed again.
  HRESULT put_ID(LONG id) override;

  // ISchematicObjectClass: the three of the derived classes. Later parts.
  HRESULT put_Name(BSTR) override { return E_NOTIMPL; }
  HRESULT Delete(VARIANT_BOOL) override { return E_NOTIMPL; }
  HRESULT get_ReservedAttributeNames(VARIANT*) override { return E_NOTIMPL; }

  // ISchematicElementClass
  HRESULT get_ElementType(LONG* elementType) override;
  HRESULT get_Parent(ISchematicElementClass** parent) override;
  // Later parts.
  HRESULT StoredElementOperation1(IUnknown*, IUnknown*, IUnknown*, IUnknown**) override {
    return E_NOTIMPL;
  }
  HRESULT StoredElementOperation2(IUnknown*, IUnknown**) override { return E_NOTIMPL; }
  HRESULT StoredElementOperation3(LONG, IUnknown*, IUnknown**) override { return E_NOTIMPL; }
  HRESULT StoredElementOperation4(IUnknown*, IUnknown*, IUnknown**) override { return E_NOTIMPL; }
  HRESULT get_GeometryType(LONG*) override { return E_NOTIMPL; }
  HRESULT put_GeometryType(LONG) override { return E_NOTIMPL; }
  HRESULT get_ShapeField(IField**) override { return E_NOTIMPL; }
  HRESULT putref_ShapeField(IField*) override { return E_NOTIMPL; }
  HRESULT putref_Parent(ISchematicElementClass*) override { return E_NOTIMPL; }
  HRESULT get_SchematicDiagramClasses(IEnumSchematicDiagramClass**) override { return E_NOTIMPL; }
  HRESULT get_RelationManagerCLSID(IUID**) override { return E_NOTIMPL; }
  HRESULT putref_RelationManagerCLSID(IUID*) override { return E_NOTIMPL; }
  HRESULT get_AssociatedObjectClassID(LONG*) override { return E_NOTIMPL; }
  HRESULT get_AssociatedDataSourceID(LONG*) override { return E_NOTIMPL; }
  HRESULT get_AssociatedDataSource(ISchematicDataSource**) override { return E_NOTIMPL; }
  HRESULT putref_AssociatedDataSource(ISchematicDataSource*, LONG) override { return E_NOTIMPL; }

  // ISchematicElementClassImpl, answered by a member (its Delete and
  // putref_Parent share the public ones' names and arguments); these are its
  // operations.
  HRESULT SetParentUnchecked(ISchematicElementClass* parent);
  HRESULT ResolveParent();
  HRESULT Terminate();
  HRESULT DeleteClass(VARIANT_BOOL withChildren);
  HRESULT get_EventAttributes(LONG eventCode, IEnumSchematicAttribute** attributes);
  HRESULT get_EvaluatedAttributes(IEnumSchematicAttribute** attributes);
  HRESULT get_PredefinedAttributes(LONG eventCode, IEnumSchematicAttribute** attributes);
  HRESULT CreateMireloElementsFromQuery(LONG loadMode, IMireloDiagram* diagram);
  HRESULT CreateMireloElement(BSTR name, IUnknown* diagram, IMireloElement** element);

  // ISchematicElementClassContainer: the child classes, as the dataset knows them.
  HRESULT get_SchematicElementClasses(IEnumSchematicElementClass** classes) override;
  HRESULT GetSchematicElementClass(BSTR name, ISchematicElementClass** elementClass) override;

  // ISchematicElementAssociationContainer, IClassHelper: later parts.
  HRESULT Operation1(IUnknown*) override { return E_NOTIMPL; }
  HRESULT Operation2(IUnknown*, IUnknown*) override { return E_NOTIMPL; }
  HRESULT Reserved1(IClass**) override { return E_NOTIMPL; }

 protected:
  HRESULT InternalQueryInterface(REFIID riid, void** out) override;

 private:
  // The row's values that InitFromRow keeps once every read succeeded.
  struct RowValues;

  HRESULT ReadRow(IRow* row, RowValues& values);
  // The own attributes that `takes` selects, in their order, then those of the
  // list `parentList` gives the parent class, each under a name not taken yet.
  template <class Takes, class ParentList>
  HRESULT MergeAttributes(Takes takes, ParentList parentList, IEnumSchematicAttribute** attributes);
  // Whether `net` holds an element of `name` in the table of the class's type.
  bool IsNameTaken(IMireloNet* net, BSTR name);
  // A new element of the class's kind, holding its construction reference.
  HRESULT NewElement(MireloElementObject** made);
  // The selection code of the attributes of elements made for `diagram`.
  LONG SelectionCode(LONG loadMode, IMireloDiagram* diagram);

  ElementClassPrivateSide<SchematicElementClass> privateSide_{*this};
  String disconnectedAssociatedClassName_;
  LONG associatedObjectClassId_ = -2;
  LONG associatedDataSourceId_ = -2;
  ComPtr<IStoredElementClass> storedElementClass_;
  ComPtr<ISchematicDataSourceImpl> pendingAssociatedDataSource_;
  ComPtr<IUID> relationManagerClsid_;
  ComPtr<IPropertySet> builderProperties_;
  ComPtr<IField> shapeField_;
  ComPtr<ISpatialReference> spatialReference_;
  LONG geometryType_ = 0;  // 0: not known yet
  LONG elementType_ = 1;
};

}  // namespace orvo
