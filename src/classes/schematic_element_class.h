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
//
// Toward the host a stored element class stands for the feature table of its
// elements (class_dataset_part.h, class_table_facade.h); its spatial reference
// is its own, cached from the stored element class.
#pragma once

#include "classes/class_dataset_part.h"
#include "classes/class_table_facade.h"
#include "classes/object_class_of.h"
#include "classes/private_sides.h"
#include "dataset/child_hold.h"
#include "framework/string_array.h"
#include "host/geodatabase/table_interfaces.h"
#include "interfaces/dataset_containers.h"
#include "interfaces/diagram.h"
#include "storage/interfaces.h"

namespace orvo {

class MireloElementObject;
struct IMireloNetLookup;

class SchematicElementClass final
    : public ObjectClassOf<SchematicElementClass, ISchematicElementClass>,
      public Delegating<SchematicElementClass, ISchematicElementClassContainer>,
      public ElementAssociationPart<SchematicElementClass>,
      public ClassDatasetPart<SchematicElementClass>,
      public ElementGeoDatasetPart<SchematicElementClass>,
      public ClassTableFacade<SchematicElementClass>,
      public ClassHelperPart<SchematicElementClass> {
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

  // The diagram a walk of the class query makes its elements in, as the
  // interfaces it is asked for once for the whole walk: `lookup` (null for a
  // diagram not of the library) lends its elements without a reference.
  struct ElementWalkNet {
    IMireloNet* net = nullptr;
    IMireloNetImpl* registry = nullptr;
    IMireloNetLookup* lookup = nullptr;
  };
  // Makes one element of the class's kind in the walk's net from a row of its
  // query: SCH_E_ELEMENT_EXISTS (argument "name (class)") when the net holds
  // the name for the class's element type already.
  HRESULT CreateMireloElementByType(LONG loadMode, BSTR name, const ElementWalkNet& target,
                                    IEnumSchematicAttribute* attributes);
  // The SQL text with its "?" filled for `context`, a diagram or a stored diagram.
  HRESULT BuildQueryText(ISchematicObject* context, BSTR* text);
  // Sets the dataset's "SCH_TypeName" to the class's name; S_OK.
  HRESULT SetTypeNameContext();

  // The upgrade of attributes of older forms (attribute_upgrade.cpp): property
  // attributes read from the standard builder's properties become static
  // attributes, function attributes reading a field of the associated feature
  // become dynamic ones; several fields are joined again by a formatted
  // attribute under the old name. S_OK, S_FALSE when the builder's entries
  // cannot be read, E_FAIL when a replacement could not be made.
  HRESULT UpgradeStandardBuilderProperties();
  HRESULT UpgradeFeatureValueFunctions();
  // A new attribute of `kind` under `baseName`, or the first of baseName1,
  // baseName2, ... that no own attribute has.
  HRESULT CreateUniquelyNamedAttribute(BSTR baseName, const CLSID& kind,
                                       ISchematicAttribute** attribute);

  // -------------------------------------------------------------------------
  // SchematicObjectClass
  HRESULT UpgradeClass() override;
  HRESULT IsReservedAttribute(ISchematicAttribute* attribute, VARIANT_BOOL* reserved) override;
  bool IsAttributeClassAllowed(IUID* kind) override;
  HRESULT ExecuteQuery(ISchematicObject* subject, IUnknown** result) override;

  // ISchematicObjectClassImpl: a new ID makes the geometry type be computed
  // again, and the stored element class be looked up again by it.
  HRESULT put_ID(LONG id) override;

  // ISchematicObjectClass: the three of the derived classes. Delete passes its
  // flag on to the private Delete.
  HRESULT put_Name(BSTR name) override;
  HRESULT Delete(VARIANT_BOOL withChildren) override;
  // IDataset's Delete, which is this one without children.
  using ClassDatasetPart::Delete;
  // The predefined attribute names of the element type, then the five reserved
  // field names, as a VT_ARRAY | VT_BSTR.
  HRESULT get_ReservedAttributeNames(VARIANT* names) override;

  // ISchematicElementClass
  HRESULT get_ElementType(LONG* elementType) override;
  HRESULT get_Parent(ISchematicElementClass** parent) override;
  // The four operations of the stored element class, arguments passed as given.
  HRESULT StoredElementOperation1(IUnknown* first, IUnknown* second, IUnknown* third,
                                  IUnknown** result) override;
  HRESULT StoredElementOperation2(IUnknown* argument, IUnknown** result) override;
  HRESULT StoredElementOperation3(LONG value, IUnknown* argument, IUnknown** result) override;
  HRESULT StoredElementOperation4(IUnknown* first, IUnknown* second, IUnknown** result) override;
  // Computed while not known (0): by element type, from the stored table, or
  // from a "ContainerMark" attribute.
  HRESULT get_GeometryType(LONG* geometryType) override;
  // Only for a class not stored yet, or while an older release is imported
  // (S_FALSE otherwise, nothing changed); a type the element type refuses is
  // E_FAIL. Kept in memory; the next schema save writes it.
  HRESULT put_GeometryType(LONG geometryType) override;
  HRESULT get_ShapeField(IField** field) override;
  // Keeps a copy named "SHAPE" (S_FALSE for a stored class, nothing changed).
  HRESULT putref_ShapeField(IField* field) override;
  // The parent may be neither this class nor one of its descendants, and has
  // this class's element type.
  HRESULT putref_Parent(ISchematicElementClass* parent) override;
  // The templates of the class's class entries, in the entries' order.
  HRESULT get_SchematicDiagramClasses(IEnumSchematicDiagramClass** templates) override;
  // Kept in memory only: no part of the library writes it.
  HRESULT get_RelationManagerCLSID(IUID** clsid) override;
  HRESULT putref_RelationManagerCLSID(IUID* clsid) override;
  HRESULT get_AssociatedObjectClassID(LONG* id) override;
  // The stored ID, or the ID of a data source given before it was stored.
  HRESULT get_AssociatedDataSourceID(LONG* id) override;
  HRESULT get_AssociatedDataSource(ISchematicDataSource** dataSource) override;
  // The source object class of the elements, in `dataSource` (null: the
  // dataset's own workspace when `objectClassId` is positive).
  HRESULT putref_AssociatedDataSource(ISchematicDataSource* dataSource,
                                      LONG objectClassId) override;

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
  // The names of the element table and the association table
  // (element_tables.cpp): "SCH%dE_" and "SCH%dA_" followed by the creation
  // name, or without one the stored element class's tables' names.
  HRESULT get_ElementTableName(BSTR* name);
  HRESULT get_AssociationTableName(BSTR* name);
  // A copy of the set is kept; a set that cannot be copied is refused and the
  // previous one stays. Kept in memory; the next schema save writes it.
  HRESULT putref_BuilderProperties(IPropertySet* properties);
  // The kept set itself: a change to it changes the class's.
  HRESULT get_BuilderProperties(IPropertySet** properties);
  // The stored element class's spatial reference, fetched once it has one;
  // also IGeoDataset's.
  HRESULT get_SpatialReference(ISpatialReference** reference) override;
  // The stored class's geography; null without a stored class or when it has none.
  IGeoDataset* StoredGeography();
  // Fetched from the storage by the class's ID once it gives one.
  HRESULT get_StoredElementClass(IStoredElementClass** storedClass);
  HRESULT SetAssociatedObjectClass(LONG dataSourceId, LONG objectClassId);
  HRESULT get_DisconnectedAssociatedClassName(BSTR* name);
  // Kept, and written to the stored element class at once when there is one.
  HRESULT put_DisconnectedAssociatedClassName(BSTR name);

  // ISchematicElementClassContainer: the child classes, as the dataset knows them.
  HRESULT get_SchematicElementClasses(IEnumSchematicElementClass** classes) override;
  HRESULT GetSchematicElementClass(BSTR name, ISchematicElementClass** elementClass) override;

  // Where the host's table interfaces and ISchematicElementAssociationContainer
  // go: the stored element class.
  ComPtr<IUnknown> ForwardingTarget();

  // IClassHelper: the source object class the elements stand for, as an
  // IClass (null when there is none, or it cannot be opened).
  HRESULT AssociatedClass(IClass** objectClass);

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
  // Whether `net` holds an element of `name` in the table of the class's
  // type; asked through `lookup` when there is one, which lends the element
  // rather than handing a reference to let go of again.
  bool IsNameTaken(IMireloNet* net, IMireloNetLookup* lookup, BSTR name);
  // A new element of the class's kind, holding its construction reference.
  HRESULT NewElement(MireloElementObject** made);
  // The selection code of the attributes of elements made for `diagram`.
  LONG SelectionCode(LONG loadMode, IMireloDiagram* diagram);
  // The geometry type a class has while none was given (element_class_shape.cpp).
  LONG DefaultGeometryType();
  // The answer of the stored element class to `call`, or E_FAIL without one.
  template <class Call>
  HRESULT WithStoredElementClass(Call call);
  // A table name of the element class: `nameTemplate` with the creation name,
  // else the name of the stored element class's table that `table` gives.
  HRESULT GetTableName(const OLECHAR* nameTemplate,
                       HRESULT (IStoredElementClass::*table)(ITable**), BSTR* name);
  // One entry of the standard builder's properties: property `key` and its
  // entry set; `failed` is set when a replacement could not be made.
  void UpgradeBuilderEntry(BSTR key, const VARIANT& entry, bool* failed);
  // Replaces one function attribute reading fields of the associated feature.
  HRESULT ReplaceFeatureValueFunction(ISchematicAttributeFunction* function);
  // The formatted attribute that joins the values of `fields` with "-" under
  // `name`; null when it could not be made.
  ComPtr<ISchematicAttribute> JoinFields(BSTR name, const StringArray& fields);

  ElementClassPrivateSide<SchematicElementClass> privateSide_{*this};
  String disconnectedAssociatedClassName_;
  LONG associatedObjectClassId_ = -2;
  LONG associatedDataSourceId_ = -2;
  ComPtr<IStoredElementClass> storedElementClass_;
  // The geography of storedElementClass_, asked for once per stored class:
  // every element a load makes asks for the spatial reference while the
  // class has none. Goes with storedElementClass_.
  ComPtr<IGeoDataset> storedGeography_;
  // A data source not stored yet, held without a count on the dataset: the
  // class would otherwise keep its own dataset alive.
  ChildHold pendingAssociatedDataSource_;
  ComPtr<IUID> relationManagerClsid_;
  ComPtr<IPropertySet> builderProperties_;
  ComPtr<IField> shapeField_;
  ComPtr<ISpatialReference> spatialReference_;
  LONG geometryType_ = 0;  // 0: not known yet
  LONG elementType_ = 1;
};

}  // namespace orvo
