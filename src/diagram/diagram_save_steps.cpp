// The steps of a save that write the stored diagram itself: the context
// value, the user and time of the save, the template's stored attributes, the
// layout marker with the extent, the update value, the stored operations, and
// the node flags with the last layout algorithm.
#include <vector>

#include "classes/schematic_diagram_class.h"
#include "com/system.h"
#include "components/edit_interfaces.h"
#include "dataset/dataset_helpers.h"
#include "dataset/error_report.h"
#include "diagram/flag_lists.h"
#include "diagram/mirelo_diagram.h"
#include "framework/create_instance.h"
#include "framework/stream_io.h"
#include "framework/variant.h"
#include "helpers/extents.h"
#include "host/geodatabase/field_interfaces.h"
#include "host/geodatabase/ids.h"
#include "interfaces/attributes.h"
#include "interfaces/enumerators.h"
#include "interfaces/error_codes.h"

namespace orvo {
namespace {

constexpr USHORT kLayoutMarker = 1;

// The calling thread's user name, whole whatever its length; empty when the
// system gives none.
BString CurrentUserName() {
  // UNLEN leaves out the terminator, hence the one extra element.
  std::vector<OLECHAR> buffer(UNLEN + 1);
  auto size = static_cast<DWORD>(buffer.size());
  if (!GetUserNameW(buffer.data(), &size)) {
    // When the buffer is too small the call puts the length it needs, terminator included, into
    // size, so one resize and a second call are enough. Any other error ends with an empty name.
    if (GetLastError() != ERROR_INSUFFICIENT_BUFFER) return BString(std::u16string_view());
    buffer.resize(size);
    if (!GetUserNameW(buffer.data(), &size)) return BString(std::u16string_view());
  }
  // On success size counts the terminating null, which must stay out of the BString: for "anna"
  // size is 5 and the view takes 4 characters. The test for 0 keeps the unsigned subtraction from
  // wrapping round.
  return BString(std::u16string_view(buffer.data(), size > 0 ? size - 1 : 0));
}

// A new host property set.
HRESULT NewPropertySet(ComPtr<IPropertySet>* set) {
  const HRESULT hr = QvCreateInstance(CLSID_PropertySet, set, CLSCTX_INPROC_SERVER);
  if (FAILED(hr)) return hr;
  // Success without an object is turned into a failure, so a caller that sees S_OK may use the set
  // without testing it.
  return *set ? S_OK : E_FAIL;
}

// The stored diagram's property set, or a new one when it has none.
HRESULT PropertySetOf(IStoredDiagram* stored, ComPtr<IPropertySet>* set) {
  // The result code is not looked at: the pointer alone decides, and a null one leads to a new
  // set. A new set is not yet tied to the stored diagram, so the caller has to hand it over with
  // putref_PropertySet.
  stored->get_PropertySet(set->Put());
  return *set ? S_OK : NewPropertySet(set);
}

}  // namespace

// On S_OK the pointer in impl is not null, which is why the save steps below use it untested. A
// stored diagram without the private interface gives E_FAIL.
HRESULT MireloDiagram::StoredDiagramImpl(ComPtr<IStoredDiagramImpl>* impl) {
  ComPtr<IStoredDiagram> stored;
  const HRESULT hr = get_SchematicDiagram(stored.Put());
  if (FAILED(hr)) return hr;
  *impl = stored.As<IStoredDiagramImpl>();
  return *impl ? S_OK : E_FAIL;
}

// The value written is 0.0 when there is no context, when the context does not offer
// IEditContextValue, or when it fails to give its value. None of these fails the save; only the
// lookup and the final write can.
HRESULT MireloDiagram::SaveContextValue(IUnknown* context) {
  if (!IsAttached()) return ReportDetached();
  ComPtr<IStoredDiagramImpl> stored;
  const HRESULT hr = StoredDiagramImpl(&stored);
  if (FAILED(hr)) return hr;
  double value = 0.0;
  ComPtr<IEditContextValue> contextValue;
  if (context && SUCCEEDED(QueryInterfaceAs(context, &contextValue)) && contextValue &&
      FAILED(contextValue->GetContextValue(&value))) {
    // The failed call may have written something into value before it gave up.
    value = 0.0;
  }
  return stored->put_ContextValue(value, 0);
}

HRESULT MireloDiagram::SaveUserAndTime() {
  ComPtr<IStoredDiagram> stored;
  const HRESULT hr = get_SchematicDiagram(stored.Put());
  if (FAILED(hr)) return hr;
  // Having no stored diagram is no failure here: nothing is written and the save goes on.
  // SaveAttributes answers E_FAIL in the same case.
  if (!stored) return S_OK;
  return Guarded([&] {
    const BString user = CurrentUserName();
    SYSTEMTIME now{};
    // GetSystemTime gives UTC, so the stored modification date is UTC and not the local time of
    // the user.
    GetSystemTime(&now);
    DATE date = 0;
    // What the stored diagram answers to these is its own affair.
    if (SystemTimeToVariantTime(&now, &date)) stored->put_LastModificationDate(date);
    stored->put_ModifiedBy(user.Get());
    return S_OK;
  });
}

// Sends each attribute value to a field or to the property set, as the attribute's storage mode
// asks, and writes both targets after the loop. One attribute's failure does not stop the others:
// kept takes the failure and is returned at the end. If several steps fail, the last failure is
// the one returned.
HRESULT MireloDiagram::SaveAttributes() {
  if (!IsAttached()) return E_FAIL;
  ComPtr<IStoredDiagram> stored;
  if (FAILED(get_SchematicDiagram(stored.Put())) || !stored) return E_FAIL;
  ComPtr<IFields> fields;
  stored->get_Fields(fields.Put());
  if (!fields) return S_OK;
  ComPtr<IEnumSchematicAttribute> attributes;
  owner_->get_StoredAttributes(attributes.Put());
  if (!attributes) return S_OK;
  HRESULT kept = S_OK;
  ComPtr<IPropertySet> properties;
  bool fieldSet = false;
  attributes->Reset();
  ComPtr<ISchematicAttribute> attribute;
  while (attributes->Next(attribute.Put()) == S_OK && attribute) {
    BString name;
    attribute->get_Name(name.Put());
    Variant value;
    // A constant attribute is asked for its value directly; the value of any other is looked up in
    // the diagram's user data under the attribute's name.
    const HRESULT read =
        attribute.As<ISchematicAttributeConstant>()
            ? attribute->GetValue(static_cast<ISchematicObject*>(this), value.Put())
            : GetUserData(name.Get(), value.Put());
    // Only S_OK counts as a value, so S_FALSE skips the attribute just as a failure does, and kept
    // stays as it was.
    if (read != S_OK) continue;
    LONG mode = AttributeStorageNone;
    ComPtr<ISchematicAttributeManagement> management =
        attribute.As<ISchematicAttributeManagement>();
    if (!management || FAILED(management->get_StorageMode(&mode)) ||
        mode == AttributeStorageNone) {
      continue;
    }
    BString storageName;
    if (ComPtr<ISchematicAttributeManagementImpl> impl =
            attribute.As<ISchematicAttributeManagementImpl>()) {
      impl->get_StorageName(storageName.Put());
    }
    if (mode == AttributeStorageField) {
      LONG index = -1;
      ComPtr<IField> field;
      VARIANT_BOOL editable = VARIANT_FALSE;
      // The attribute is passed over, without an error in kept, when its storage name matches no
      // field or the field cannot be edited. Writing to such a field is never tried.
      if (FAILED(fields->FindField(storageName.Get(), &index)) || index < 0 ||
          FAILED(fields->get_Field(index, field.Put())) || !field ||
          FAILED(field->get_Editable(&editable)) || !editable) {
        continue;
      }
      const HRESULT put = stored->put_Value(index, value.Get());
      if (FAILED(put)) kept = put;
      // Set even when put_Value failed, so fields that did take their value are still stored.
      fieldSet = true;
    } else if (mode == AttributeStorageProperty) {
      // The set is fetched at the first attribute that needs it, so a diagram without
      // property-stored attributes neither gets a new set nor has its old one written back. After
      // a failure the pointer is still null and the next such attribute tries again.
      if (!properties) {
        const HRESULT made = PropertySetOf(stored.Get(), &properties);
        if (FAILED(made)) {
          kept = made;
          continue;
        }
      }
      const HRESULT set = properties->SetProperty(storageName.Get(), value.Get());
      if (FAILED(set)) kept = set;
    }
  }
  // The property set and the fields are written each when something went
  // into them: a row with both kinds of values keeps both.
  if (properties) {
    const HRESULT hr = stored->putref_PropertySet(properties.Get());
    if (FAILED(hr)) kept = hr;
  }
  if (fieldSet) {
    const HRESULT hr = stored->Store();
    if (FAILED(hr)) kept = hr;
  }
  return kept;
}

HRESULT MireloDiagram::SaveLayoutBlob(IUnknown* context) {
  if (!IsAttached()) return ReportDetached();
  ComPtr<IStoredDiagramImpl> stored;
  HRESULT hr = StoredDiagramImpl(&stored);
  if (FAILED(hr)) return hr;
  ComPtr<IMemoryBlobStream> blob;
  if (FAILED(QvCreateInstance(CLSID_MemoryBlobStream2, &blob, CLSCTX_INPROC_SERVER)) || !blob) {
    return E_FAIL;
  }
  ComPtr<IStream> stream = blob.As<IStream>();
  if (!stream) return E_FAIL;
  // The blob carries nothing but this marker, a USHORT with the value 1. The stream is another
  // interface of the blob object, so what is written here is in the blob passed on below.
  hr = QvStreamWriteValue(stream.Get(), kLayoutMarker);
  if (FAILED(hr)) return hr;
  hr = stored->put_LayoutBlob(blob.Get(), 0);
  if (FAILED(hr)) return hr;
  ComPtr<IGeoDataset> extentSource;
  // The extent is optional: without a context that is an IGeoDataset the step ends well with the
  // blob written and the stored extent untouched.
  if (!context || FAILED(QueryInterfaceAs(context, &extentSource)) || !extentSource) return S_OK;
  ComPtr<IEnvelope> extent;
  hr = extentSource->get_Extent(extent.Put());
  if (FAILED(hr)) return hr;
  // The extent of a single point, or of points on one horizontal or vertical line, has no area; it
  // is widened before it is stored.
  if (extent) ExpandIfZeroArea(extent.Get());
  hr = stored->put_Extent(extent.Get(), 0);
  return FAILED(hr) ? hr : S_OK;
}

HRESULT MireloDiagram::SaveUpdateValue() {
  if (!IsAttached()) return ReportDetached();
  ComPtr<IStoredDiagramImpl> stored;
  const HRESULT hr = StoredDiagramImpl(&stored);
  if (FAILED(hr)) return hr;
  return stored->put_UpdateValue(updateValue_, 0);
}

HRESULT MireloDiagram::SaveStoredOperations() {
  // No held container means that nothing was read or added through this diagram, so the stored
  // operations are left as they are.
  if (!storedOperations_) return S_OK;
  ComPtr<IStoredDiagramImpl> stored;
  const HRESULT hr = StoredDiagramImpl(&stored);
  if (FAILED(hr)) return hr;
  LONG count = 0;
  storedOperations_->get_Count(&count);
  // An empty container is stored as null. If the container held one operation and
  // RemoveStoredOperation took it out, the count is 0 and the stored reference is cleared.
  return stored->putref_StoredOperations(count != 0 ? storedOperations_.Get() : nullptr, 0);
}

// ---------------------------------------------------------------------------
// The node flags and the last layout algorithm

HRESULT MireloDiagram::SaveProperties() {
  if (!IsAttached()) return ReportDetached();
  // The read-only test comes before any work, so a read-only diagram has neither its flags read
  // nor its property set touched.
  if (readOnly_) return ReportError(SCH_E_READ_ONLY, kReadOnlyReportInterface);
  const HRESULT hr = SaveDiagramProperties();
  return FAILED(hr) ? hr : S_OK;
}

HRESULT MireloDiagram::SaveDiagramProperties() {
  ComPtr<IStoredDiagram> stored;
  if (FAILED(get_SchematicDiagram(stored.Put())) || !stored) return E_FAIL;
  ComPtr<IPropertySet> properties;
  if (FAILED(PropertySetOf(stored.Get(), &properties))) return E_FAIL;
  BString rootList, endList;
  // Both lists are complete before the first SetProperty, so a failure while reading the nodes
  // leaves the property set unchanged.
  HRESULT hr = BuildFlagLists(rootList.Put(), endList.Put());
  if (FAILED(hr)) return hr;
  const std::pair<const OLECHAR*, const BString*> texts[] = {
      {u"FLAG_ROOT", &rootList}, {u"FLAG_END", &endList}, {u"LastAlgoCLSID", &lastAlgorithm_}};
  hr = Guarded([&] {
    // All three keys are written even when their text is empty, which overwrites a list left by an
    // earlier save. The first failure ends the loop, and the set is then not handed back to the
    // stored diagram.
    for (const auto& [key, text] : texts) {
      const HRESULT set =
          properties->SetProperty(BString(key).Get(), Variant(text->View()).Get());
      if (FAILED(set)) return set;
    }
    return S_OK;
  });
  if (FAILED(hr)) return hr;
  // Needed above all when PropertySetOf made a new set, which the stored diagram does not know
  // until now.
  return stored->putref_PropertySet(properties.Get());
}

HRESULT MireloDiagram::BuildFlagLists(BSTR* rootList, BSTR* endList) {
  if (!rootList || !endList) return E_POINTER;
  *rootList = nullptr;
  *endList = nullptr;
  return Guarded([&] {
    String roots, ends;
    // An element that does not offer IMireloNodeImpl is skipped. A node with both flags goes into
    // both lists, one with neither into none.
    tables_[0].ForEach([&](IMireloElement* element) {
      ComPtr<IMireloNodeImpl> node;
      if (FAILED(QueryInterfaceAs(element, &node)) || !node) return;
      VARIANT_BOOL root = VARIANT_FALSE, end = VARIANT_FALSE;
      // A flag that cannot be read counts as not set, whatever the failed call left in the
      // variable.
      if (FAILED(node->get_RootFlag(&root))) root = VARIANT_FALSE;
      if (FAILED(node->get_EndFlag(&end))) end = VARIANT_FALSE;
      if (root != VARIANT_TRUE && end != VARIANT_TRUE) return;
      BString name;
      element->get_Name(name.Put());
      if (root == VARIANT_TRUE) AppendFlagListName(roots, name.View());
      if (end == VARIANT_TRUE) AppendFlagListName(ends, name.View());
    });
    // Both strings are made before either is detached. If making the second one throws, the outs
    // are still null and the first string is freed by its own destructor.
    BString root(roots.View()), end(ends.View());
    *rootList = root.Detach();
    *endList = end.Detach();
    return S_OK;
  });
}

}  // namespace orvo
