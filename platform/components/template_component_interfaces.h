// The outside components of a diagram template: the diagram builder that
// builds its diagrams, the components that carry out its builder rules and the
// layout algorithms offered for them, with their class identifiers and
// component categories.
//
// A template creates its builder, its rule components and its algorithms from
// the class identifiers its rows name, and only classes listed in the category
// of their kind qualify, so that a dataset's rows cannot have just any
// registered component created and run.
#pragma once

#include "com/guid.h"
#include "com/unknown.h"
#include "com/variant.h"
#include "host/geometry/slots.h"

struct IPropertySet;
struct ISchematicDiagramClass;
struct IUID;

// The builder every new template starts with.
inline constexpr CLSID CLSID_StandardDiagramBuilder = "{8ED485A9-8E59-4F29-AE6C-8F4116B4534A}"_guid;
// The layout algorithm of the components, offered to every template.
inline constexpr CLSID CLSID_StandardLayoutAlgorithm =
    "{C5308924-4522-456B-8B8B-88B8D5BA58B0}"_guid;

// The diagram builders a template's row may name.
inline constexpr CATID CATID_SchematicDiagramBuilders =
    "{C61E13AF-73D1-4D33-B56B-5BECC782A1EC}"_guid;
// The layout algorithms every template offers by default.
inline constexpr CATID CATID_TemplateLayoutAlgorithms =
    "{9443C4F2-4838-4FAB-999B-AE12ED2FE7D3}"_guid;
// Every layout algorithm: those a template's row may name as its current one.
inline constexpr CATID CATID_LayoutAlgorithms = "{F95EF350-3523-4D38-9BF7-D3990189B98C}"_guid;
// The rule components a row of a template's rule table may name.
inline constexpr CATID CATID_SchematicBuilderRules = "{3A7E61D4-2B9C-4F08-A5D3-C6E19B0F7A42}"_guid;

// The collection of layout algorithms a template hands out.
inline constexpr CLSID CLSID_LayoutAlgorithmCollection =
    "{1D103FE8-DE17-4A6F-AAAD-7E31C324F9B6}"_guid;

// The template's side of a diagram builder. The builder also answers
// ISchematicBuilder (interfaces/object_classes.h), through which the template holds it.
struct IDiagramBuilder : IUnknown {
  static constexpr IID iid = "{3BF88B17-481E-4426-8E68-DEFDB9F4B6C3}"_guid;
  ORVO_SLOTS_AFTER(IUnknown);
  // The template the builder builds for, kept without a reference until Detach:
  // the template holds the builder.
  ORVO_SLOT(1) virtual HRESULT AttachToTemplate(ISchematicDiagramClass* diagramClass) = 0;
  ORVO_SLOT(2) virtual HRESULT Detach() = 0;
  // The builder's stored settings, as the template's row keeps them (null: none).
  ORVO_SLOT(3) virtual HRESULT putref_PropertySet(IPropertySet* properties) = 0;
  ORVO_SLOTS_END();
};

// What a diagram builder gives its template's row to keep, each through an
// interface of its own: the class identifier from which a later session creates
// it again, and the settings that new builder is then given
// (IDiagramBuilder::putref_PropertySet). A builder without them is kept as none.
struct IDiagramBuilderClassID : IUnknown {
  static constexpr IID iid = "{E698DE53-92EB-451F-A6F4-C3E7C16D0F98}"_guid;
  ORVO_SLOTS_AFTER(IUnknown);
  ORVO_SLOT(1) virtual HRESULT get_StoredClassID(IUID** clsid) = 0;
  ORVO_SLOTS_END();
};
struct IDiagramBuilderSettings : IUnknown {
  static constexpr IID iid = "{0F8E37B2-BE31-4538-9355-6B9ECE93259F}"_guid;
  ORVO_SLOTS_AFTER(IUnknown);
  // Null: none.
  ORVO_SLOT(1) virtual HRESULT get_StoredSettings(IPropertySet** properties) = 0;
  ORVO_SLOTS_END();
};

struct ILayoutAlgorithm : IUnknown {
  static constexpr IID iid = "{BEF20014-837C-4387-83BA-8523B7897A36}"_guid;
  ORVO_SLOTS_AFTER(IUnknown);
  ORVO_SLOT(1) virtual HRESULT get_AlgorithmName(BSTR* name) = 0;
  ORVO_SLOT(2) virtual HRESULT put_AlgorithmName(BSTR name) = 0;
  // Whether the algorithm is offered for the template's diagrams.
  ORVO_SLOT(3) virtual HRESULT get_Available(VARIANT_BOOL* available) = 0;
  ORVO_SLOT(4) virtual HRESULT put_Available(VARIANT_BOOL available) = 0;
  // Whether a diagram may use parameters of its own in place of the template's.
  ORVO_SLOT(5) virtual HRESULT get_Overridable(VARIANT_BOOL* overridable) = 0;
  ORVO_SLOT(6) virtual HRESULT put_Overridable(VARIANT_BOOL overridable) = 0;
  // The algorithm's parameters, held as given (null: none).
  ORVO_SLOT(7) virtual HRESULT get_PropertySet(IPropertySet** properties) = 0;
  ORVO_SLOT(8) virtual HRESULT putref_PropertySet(IPropertySet* properties) = 0;
  // The algorithm's class identifier as braced text.
  ORVO_SLOT(9) virtual HRESULT get_ClassIDText(BSTR* clsid) = 0;
  ORVO_SLOTS_END();
};

// A list of layout algorithms, in the order they were added.
struct ILayoutAlgorithmCollection : IUnknown {
  static constexpr IID iid = "{2DBB7DE7-24FB-42E0-827A-5167298254A2}"_guid;
  ORVO_SLOTS_AFTER(IUnknown);
  // S_OK with the next algorithm; S_FALSE and null at the end.
  ORVO_SLOT(1) virtual HRESULT Next(ILayoutAlgorithm** algorithm) = 0;
  ORVO_SLOT(2) virtual HRESULT Reset() = 0;
  // A null algorithm is refused (E_INVALIDARG).
  ORVO_SLOT(3) virtual HRESULT Add(ILayoutAlgorithm* algorithm) = 0;
  ORVO_SLOT(4) virtual HRESULT RemoveAll() = 0;
  ORVO_SLOTS_END();
};

// The component that carries out one builder rule of a template. The rule
// hands it the properties its row keeps through SetupRule, unless the
// component answers IBuilderRuleComponentSetup; what it does when the builder
// applies it belongs to the operations before, which the library never calls.
struct IBuilderRuleComponent : IUnknown {
  static constexpr IID iid = "{0F611689-2C12-4E4D-80B9-CCA2B3D5C7F4}"_guid;
  ORVO_SLOTS_AFTER(IUnknown);
  ORVO_RESERVED_SLOT(1);
  ORVO_RESERVED_SLOT(2);
  ORVO_RESERVED_SLOT(3);
  ORVO_RESERVED_SLOT(4);
  ORVO_RESERVED_SLOT(5);
  ORVO_SLOT(6) virtual HRESULT SetupRule(ISchematicDiagramClass* diagramClass,
                                         IPropertySet* properties) = 0;
  ORVO_SLOTS_END();
};

struct IBuilderRuleComponentSetup : IUnknown {
  static constexpr IID iid = "{F11386DF-D11D-4B5B-8D80-05CD6FB7D2E5}"_guid;
  ORVO_SLOTS_AFTER(IUnknown);
  // Takes the properties the rule's row keeps, in place of SetupRule.
  ORVO_SLOT(1) virtual HRESULT LoadProperties(IPropertySet* properties) = 0;
  ORVO_RESERVED_SLOT(2);
  ORVO_RESERVED_SLOT(3);
  // The rule lets the component go.
  ORVO_SLOT(4) virtual HRESULT DetachRule() = 0;
  ORVO_SLOTS_END();
};

// Ours: what a rule component gives its rule's row to keep, the class
// identifier from which a later session creates it again and the properties
// that new component is then given. The schema save passes a new rule whose
// component lacks this interface by, as it does a rule without component; a
// rule read from a row whose component lacks it keeps the template's rows
// from being written.
struct IBuilderRuleComponentStorage : IUnknown {
  static constexpr IID iid = "{B4D2E8A1-6C3F-4E97-9A15-0F7C2D8B3E64}"_guid;
  ORVO_SLOTS_AFTER(IUnknown);
  ORVO_SLOT(1) virtual HRESULT get_StoredClassID(IUID** clsid) = 0;
  // Null: none.
  ORVO_SLOT(2) virtual HRESULT get_StoredProperties(IPropertySet** properties) = 0;
  ORVO_SLOTS_END();
};
