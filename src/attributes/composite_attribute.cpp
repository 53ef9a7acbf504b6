/*
 * Keeps a composite attribute's component list and turns names into entries and entries into text.
 * Names come from a setter through PutComponentNames or from a stored text through
 * ResolveStoredNames; both hand them to Resolve, which asks the owning class. The entries in
 * components_ carry uncounted pointers, so OnDetached clears them once the class no longer vouches
 * for them. RefreshComponentNames has to run before JoinComponentNames if renamed components are
 * to show in the text, which StoreInitString then keeps.
 */
#include "attributes/composite_attribute.h"

#include "classes/schematic_object_class.h"
#include "dataset/dataset_helpers.h"
#include "dataset/error_report.h"
#include "dataset/name_utilities.h"
#include "frame/safe_array.h"
#include "framework/bstring.h"
#include "framework/escaped_list.h"
#include "helpers/conversions.h"
#include "interfaces/error_codes.h"

namespace orvo {

StringArray SplitPieces(std::u16string_view text, std::u16string_view separator, LONG maxPieces) {
  StringArray pieces;
  framework::SplitEscapedList(pieces, text, separator, maxPieces);
  return pieces;
}

String EscapeWordText(std::u16string_view text) {
  return EscapeHashSigns(framework::EscapeSeparator(text, u"::").View());
}

HRESULT CopyText(const String& text, BSTR* out) {
  if (!out) return E_POINTER;
  *out = text.AllocSysString();
  return *out ? S_OK : E_OUTOFMEMORY;
}

HRESULT CheckSetterText(BSTR text, REFIID failing) {
  const std::u16string_view view = TextOf(text);
  // The empty test comes first because back() may not be called on an empty view. "a\b" passes,
  // "ab\" is refused.
  if (view.empty() || view.back() != u'\\') return S_OK;
  return ReportError(E_INVALIDARG, failing, u"the text may not end in a backslash");
}

CompositeAttribute::CompositeAttribute(IUnknown* outer)
    : SchematicAttribute(AttributeStorageField, AttributeEvaluationOnEvents, outer) {}

HRESULT CompositeAttribute::InternalQueryInterface(REFIID riid, void** out) {
  if (FindInterface<ISchematicCompositeAttribute, ISchematicObjectModelUpdate,
                    ISchematicDatasetChildRelease>(this, riid, out)) {
    return S_OK;
  }
  return SchematicAttribute::InternalQueryInterface(riid, out);
}

ISchematicAttribute* CompositeAttribute::Self() {
  // The non-delegating unknown is asked so that an outer object aggregating this one cannot answer
  // in its place. The reference taken here is dropped on return, so callers must not release the
  // pointer.
  ComPtr<ISchematicAttribute> self;
  QueryInterfaceAs(NonDelegatingUnknown(), &self);
  return self.Get();  // lives as long as this object
}

void CompositeAttribute::OnDetached() {
  // The attributes of a class that is no longer ours may go at any time.
  for (AttributeComponentEntry& entry : components_)
    entry.attribute = nullptr;
}

// ---------------------------------------------------------------------------
// ISchematicCompositeAttribute and ISchematicObjectModelUpdate

HRESULT CompositeAttribute::Uses(ISchematicAttribute* attribute, VARIANT_BOOL* result) {
  if (!result) return E_POINTER;
  *result = VARIANT_FALSE;
  if (!attribute) return S_OK;
  for (const AttributeComponentEntry& entry : components_) {
    if (!entry.attribute) continue;
    if (entry.attribute == attribute) {
      *result = VARIANT_TRUE;
      return S_OK;
    }
    // A component that is itself a composite is asked in turn: if A lists B and B lists C, A's
    // Uses(C) is true. The recursion ends because Resolve drops attributes that would close a
    // cycle.
    ComPtr<ISchematicCompositeAttribute> composite;
    if (FAILED(QueryInterfaceAs(entry.attribute, &composite)) || !composite) continue;
    VARIANT_BOOL uses = VARIANT_FALSE;
    composite->Uses(attribute, &uses);
    if (uses == VARIANT_TRUE) {
      *result = VARIANT_TRUE;
      return S_OK;
    }
  }
  return S_OK;
}

HRESULT CompositeAttribute::UpdateInitString() {
  if (IsDeleted()) return ReportDeleted(ISchematicObjectModelUpdate::iid);
  return Guarded([&] { return WriteInitString(true); });
}

HRESULT CompositeAttribute::ReloadInitString() {
  if (IsDeleted()) return ReportDeleted(ISchematicObjectModelUpdate::iid);
  // No stored version is at hand here; a reader that refuses versions above its own, as the
  // constant and field kinds do, lets -1 through.
  return Guarded([&] { return ReadInitString(-1); });
}

HRESULT CompositeAttribute::ReleaseDatasetChild(IUnknown*) {
  return S_FALSE;
}

// ---------------------------------------------------------------------------
// Resolving names

AttributeComponentEntry CompositeAttribute::Resolve(std::u16string_view name, uint8_t flag,
                                                    bool* found) {
  AttributeComponentEntry entry{flag, String(name), nullptr};
  if (found) *found = false;
  SchematicObjectClass* owner = Owner();
  if (!owner) return entry;
  const BString text(name);
  ComPtr<ISchematicAttribute> attribute;
  if (owner->GetSchematicAttribute(text.Get(), VARIANT_TRUE, attribute.Put()) != S_OK ||
      !attribute) {
    return entry;
  }
  // Set before the self and cycle checks, so that ResolveStoredNames takes a name dropped by them
  // as present and does not delete the attribute.
  if (found) *found = true;
  ISchematicAttribute* self = Self();
  if (attribute.Get() == self || IsSameObject(attribute.Get(), self)) return entry;
  if (ComPtr<ISchematicCompositeAttribute> composite =
          attribute.As<ISchematicCompositeAttribute>()) {
    VARIANT_BOOL uses = VARIANT_FALSE;
    composite->Uses(self, &uses);
    if (uses == VARIANT_TRUE) return entry;  // it would close a cycle
  }
  entry.attribute = attribute.Get();  // the class holds it
  return entry;
}

HRESULT CompositeAttribute::ResolveStoredNames(const std::vector<NamedFlag>& names, size_t limit,
                                               bool* deleted) {
  *deleted = false;
  // Noted before the list is cleared, by position and not by name. If X and Y both had attributes
  // and the new names are X and Z, a Z unknown to the class counts as a loss at index 1. On a
  // first read the list is empty, so a missing name is just kept without an attribute.
  std::vector<bool> hadAttribute;
  hadAttribute.reserve(components_.size());
  for (const AttributeComponentEntry& entry : components_)
    hadAttribute.push_back(entry.attribute != nullptr);
  components_.clear();
  for (size_t i = 0; i < names.size() && (limit == 0 || components_.size() < limit); ++i) {
    bool found = false;
    AttributeComponentEntry entry = Resolve(names[i].name.View(), names[i].flag, &found);
    if (!found && i < hadAttribute.size() && hadAttribute[i]) {
      // Starts at 1, so that a call which fails without writing it still leads to the deletion.
      BYTE check = 1;
      if (Owner()) Owner()->get_ComponentCheck(&check);
      if (!Owner() || check != 0) {
        // The component this text was made with is gone.
        components_.clear();
        *deleted = true;
        return Delete();
      }
    }
    components_.push_back(std::move(entry));
  }
  return S_OK;
}

HRESULT CompositeAttribute::PutComponentNames(const VARIANT& names, size_t limit) {
  if (names.vt != (VT_ARRAY | VT_BSTR) || !names.parray) return E_INVALIDARG;
  return Guarded([&] {
    const SafeArray texts(names, VT_BSTR);
    // Built aside and moved in at the end, so an exception while resolving leaves the old list
    // whole.
    std::vector<AttributeComponentEntry> resolved;
    for (LONG i = 0; i < texts.Count() && (limit == 0 || resolved.size() < limit); ++i) {
      resolved.push_back(Resolve(TextOf(texts.Elements<BSTR>()[i]), 1));
    }
    components_ = std::move(resolved);
    return S_OK;
  });
}

HRESULT CompositeAttribute::GetComponentNames(VARIANT* names) const {
  if (!names) return E_POINTER;
  VariantInit(names);
  if (components_.empty()) return S_OK;
  return Guarded([&] {
    StringArray texts;
    for (const AttributeComponentEntry& entry : components_)
      texts.Append(entry.name);
    return StringArrayToVariant(texts, names);
  });
}

void CompositeAttribute::RefreshComponentNames() {
  for (AttributeComponentEntry& entry : components_) {
    if (!entry.attribute) continue;
    BString name;
    // An attribute that gives no name leaves the entry's old one in place.
    if (SUCCEEDED(entry.attribute->get_Name(name.Put())) && !name.IsNull()) {
      entry.name = String(name.View());
    }
  }
}

String CompositeAttribute::JoinComponentNames(std::u16string_view separator,
                                              std::u16string_view escaped) const {
  String text;
  for (size_t i = 0; i < components_.size(); ++i) {
    if (i > 0) text.Append(separator);
    // The name alone is escaped, not the separator just added: with ";" for both, "a;b" and "c"
    // give "a\;b;c".
    text.Append(framework::EscapeSeparators(components_[i].name.View(), escaped).View());
  }
  return text;
}

HRESULT CompositeAttribute::StoreInitString(String text, bool notify) {
  // Compared before the next line replaces the old text. Without `notify` the answer is S_OK even
  // for a changed text.
  const bool changed = !(InitString() == text);
  SetInitString(std::move(text));
  return notify && changed ? MarkSchemaModified() : S_OK;
}

}  // namespace orvo
