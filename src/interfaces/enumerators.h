// The enumerator interfaces: every collection the library hands out is one of
// these, walked one item at a time. Three enumerators are also creatable classes
// and are filled through a filling interface of their own.
#pragma once

#include "com/unknown.h"
#include "interfaces/attributes.h"
#include "interfaces/dataset.h"
#include "interfaces/diagram.h"
#include "interfaces/elements.h"
#include "interfaces/features.h"
#include "interfaces/object_classes.h"

// The operations every enumerator interface has, in slot order. Each enumerator
// interface below derives from it and adds its own identifier.
template <class Item>
struct IEnumOf : IUnknown {
  using item_interface = Item;
  // The next item, AddRef'ed for the caller; S_FALSE and a null out at the end.
  virtual HRESULT Next(Item** item) = 0;
  // Back to the first item; S_OK.
  virtual HRESULT Reset() = 0;
  // The number of items.
  virtual HRESULT get_Count(LONG* count) = 0;
};

struct IEnumSchematicQueryParameter : IEnumOf<ISchematicQueryParameter> {
  static constexpr IID iid = "{DD0095D5-08AC-41BC-BA82-7E52DFF82C03}"_guid;
};
struct IEnumMireloFeature : IEnumOf<IMireloFeature> {
  static constexpr IID iid = "{5C2BBD3E-F70F-4629-97CE-5BB8CC831BEF}"_guid;
};
struct IEnumMireloFeatureAssociation : IEnumOf<IMireloFeatureAssociation> {
  static constexpr IID iid = "{FDEEE4EF-118C-41A3-BAE6-E1021E65D534}"_guid;
};
struct IEnumSchematicAttribute : IEnumOf<ISchematicAttribute> {
  static constexpr IID iid = "{11AB88F3-77CD-473B-A47A-7E1D1892650E}"_guid;
};
struct IEnumSchematicBuilderRule : IEnumOf<ISchematicBuilderRule> {
  static constexpr IID iid = "{F31A913C-7244-401B-AEAC-82B150A30FA0}"_guid;
};
struct IEnumSchematicDataSource : IEnumOf<ISchematicDataSource> {
  static constexpr IID iid = "{3248BD79-2F0F-4FCD-9C54-3C652E8426A7}"_guid;
};
struct IEnumSchematicDiagramClass : IEnumOf<ISchematicDiagramClass> {
  static constexpr IID iid = "{0E3D2210-752E-44E7-BF41-3798A9C34CE4}"_guid;
};
struct IEnumSchematicDiagramClassEntry : IEnumOf<ISchematicDiagramClassEntry> {
  static constexpr IID iid = "{40C62683-DF3A-4095-A129-0AB38BF60BDD}"_guid;
};
struct IEnumSchematicElementClass : IEnumOf<ISchematicElementClass> {
  static constexpr IID iid = "{5BB444B2-42B6-4393-8709-C1951FAE01AE}"_guid;
};
struct IEnumSchematicObjectClass : IEnumOf<ISchematicObjectClass> {
  static constexpr IID iid = "{30069AE1-828E-48E4-AA5E-7E09938D902F}"_guid;
};
struct IEnumSchematicUserDispatch : IEnumOf<ISchematicUserDispatch> {
  static constexpr IID iid = "{110FEC6E-35FA-4CF9-B060-67725BCCCE3A}"_guid;
};
struct IEnumMireloDiagram : IEnumOf<IMireloDiagram> {
  static constexpr IID iid = "{78F0A523-75EF-406D-820E-48486E1F2F77}"_guid;
};
struct IEnumMireloElement : IEnumOf<IMireloElement> {
  static constexpr IID iid = "{5E363789-EB3E-471C-BCC8-3CC49455DC3C}"_guid;
};
struct IEnumMireloFeatureClass : IEnumOf<IMireloFeatureClass> {
  static constexpr IID iid = "{51ED8BAA-1AF0-49B4-BBCB-737F17C89E9E}"_guid;
};
struct IEnumMireloLink : IEnumOf<IMireloLink> {
  static constexpr IID iid = "{5E392BB9-6FC7-4EF4-8246-61364F79349B}"_guid;
};
struct IEnumMireloNodeOnLink : IEnumOf<IMireloNodeOnLink> {
  static constexpr IID iid = "{44C8E4A3-31B9-4510-B0B6-2679C167F78E}"_guid;
};
struct IEnumMireloSubLink : IEnumOf<IMireloSubLink> {
  static constexpr IID iid = "{80759601-AFD0-43A9-80E3-5867A985C1EF}"_guid;
};
struct IEnumMireloFeatureLink : IEnumOf<IMireloFeatureLink> {
  static constexpr IID iid = "{4C1ABB2D-81E0-4973-8763-8A6C18CBBFF6}"_guid;
};
struct IEnumMireloFeatureNodeOnLink : IEnumOf<IMireloFeatureNodeOnLink> {
  static constexpr IID iid = "{D6F8F03C-7C81-4535-B0C6-E01E9352C5EB}"_guid;
};
struct IEnumMireloFeatureSubLink : IEnumOf<IMireloFeatureSubLink> {
  static constexpr IID iid = "{8E0299FE-C2B5-4FB2-B82C-AD5679A77C40}"_guid;
};

// Filling interfaces of the creatable enumerators. Add refuses a null item with
// E_INVALIDARG, answers E_OUTOFMEMORY when no room can be had, and otherwise
// appends the item with a reference of its own.
struct IEnumSchematicQueryParameterEdit : IUnknown {
  static constexpr IID iid = "{FBF85D63-CBC4-4669-BC31-E9670F750D8A}"_guid;
  virtual HRESULT Add(ISchematicQueryParameter* parameter) = 0;
  // Releases every item; the enumerator starts again empty.
  virtual HRESULT RemoveAll() = 0;
};
struct IEnumMireloFeatureImpl : IUnknown {
  static constexpr IID iid = "{D4C1C321-FE8A-428E-85CE-F7B75019D247}"_guid;
  virtual HRESULT Add(IMireloFeature* feature) = 0;
};
struct IEnumMireloFeatureAssociationImpl : IUnknown {
  static constexpr IID iid = "{E8B1672D-4E0E-4C51-A235-CA9286D2C531}"_guid;
  virtual HRESULT Add(IMireloFeatureAssociation* association) = 0;
};
