// CompositeAttribute: what the formatted, function, query and script kinds
// share. Each computes its value from components: other attributes of its
// class (and its ancestors), or predefined names.
//
// A component is an entry {flag, name, attribute}. The attribute is not
// counted: the class owns its attributes and tells its composites of every
// change (ISchematicObjectModelUpdate), after which they take their
// components' new names or find their components again by name. A name
// resolves to no attribute when none of the class has it, when it names the
// composite itself, or when its attribute is a composite that uses this one,
// so no cycle of components can form.
//
// Parameter texts are lists of names with separators between them; every name
// is written with a backslash before each separator inside it and every list
// is split with framework::SplitEscapedList, so names come back whole and the
// texts of older releases, which had no escapes, read as before. A name that
// ends in a backslash followed by a separator cannot come back unchanged.
#pragma once

#include <string_view>
#include <vector>

#include "attributes/schematic_attribute.h"
#include "framework/string_array.h"
#include "interfaces/object_classes.h"

namespace orvo {

class CompositeAttribute : public SchematicAttribute,
                           public Delegating<CompositeAttribute, ISchematicCompositeAttribute>,
                           public Delegating<CompositeAttribute, ISchematicObjectModelUpdate>,
                           public Delegating<CompositeAttribute, ISchematicDatasetChildRelease> {
 public:
  // ISchematicCompositeAttribute
  HRESULT Uses(ISchematicAttribute* attribute, VARIANT_BOOL* result) override;

  // ISchematicObjectModelUpdate: the text written again from the components'
  // current names; the names found again among the class's attributes.
  HRESULT UpdateInitString() override;
  HRESULT ReloadInitString() override;

  // ISchematicDatasetChildRelease: a kind that holds a data source or a user
  // dispatch forgets it; the base holds none (S_FALSE).
  HRESULT ReleaseDatasetChild(IUnknown* child) override;

 protected:
  // The composites' defaults: kept in a field, computed on events.
  explicit CompositeAttribute(IUnknown* outer);

  HRESULT InternalQueryInterface(REFIID riid, void** out) override;
  HRESULT NewStorageField(IField** field) override { return NewStringStorageField(field); }
  void OnDetached() override;

  // This attribute as its class hands it out (the pointer Uses compares).
  ISchematicAttribute* Self();

  // The entry of a name: its attribute as *Resolving names* finds it (none
  // without a class); `found` tells whether the class has an attribute of
  // that name at all, kept or dropped.
  AttributeComponentEntry Resolve(std::u16string_view name, uint8_t flag, bool* found = nullptr);
  // Appends the resolved entries of `names` (with their flags) up to `limit`
  // entries (0: no limit), with the rule of stored texts: at a place whose
  // former entry had an attribute, a name the class no longer has makes the
  // attribute delete itself when it has no class or the dataset's component
  // check is set. *deleted tells so; the answer is then Delete's.
  struct NamedFlag {
    String name;
    uint8_t flag = 1;
  };
  HRESULT ResolveStoredNames(const std::vector<NamedFlag>& names, size_t limit, bool* deleted);
  // The names of an array of texts, resolved (put_AttributeNames and its
  // kin); anything but VT_ARRAY | VT_BSTR is E_INVALIDARG with the list as it was.
  HRESULT PutComponentNames(const VARIANT& names, size_t limit);
  // The entry names as VT_ARRAY | VT_BSTR, VT_EMPTY for none.
  HRESULT GetComponentNames(VARIANT* names) const;
  // Each entry with an attribute takes that attribute's current name.
  void RefreshComponentNames();
  // The entry names, each escaped for `escaped`, joined by `separator`.
  String JoinComponentNames(std::u16string_view separator, std::u16string_view escaped) const;
  // Keeps `text` as the parameter text; with `notify` a change marks the
  // schema modified, whose answer is returned.
  HRESULT StoreInitString(String text, bool notify);

  std::vector<AttributeComponentEntry> components_;
};

// The pieces of `text` split at `separator` (escapes honoured), at most
// `maxPieces` (0: no limit).
StringArray SplitPieces(std::u16string_view text, std::u16string_view separator,
                        LONG maxPieces = 0);
// A text followed by a "::" or a "#" separator (a data-source word, a query
// text, a component or function name): a backslash before every "::" and "#".
String EscapeWordText(std::u16string_view text);
// A new BSTR of `text` into `out` (E_POINTER for none).
HRESULT CopyText(const String& text, BSTR* out);
// S_OK for a text a setter may keep; E_INVALIDARG, reported for `failing`,
// for one ending in a backslash, which would escape the separator written
// after it.
HRESULT CheckSetterText(BSTR text, REFIID failing);

}  // namespace orvo
