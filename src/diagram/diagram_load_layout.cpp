// The steps of a load after its elements: the node flags and the last layout
// algorithm from the stored diagram's properties, the layout blob, and the two
// rule components told of the loaded diagram.
//
// The flag lists are those of diagram/flag_lists.h. The layout blob starts
// with a 16-bit little-endian value: 1 marks a stored layout, 0xFEFF starts a
// text layout in UTF-16, 0 (or no blob) means none.
#include "components/reduction_rule.h"
#include "dataset/dataset_helpers.h"
#include "diagram/flag_lists.h"
#include "diagram/mirelo_diagram.h"
#include "framework/create_instance.h"
#include "framework/stream_io.h"
#include "framework/variant.h"
#include "interfaces/outside_components.h"

namespace orvo {
namespace {

constexpr USHORT kLayoutMarker = 1;
constexpr USHORT kTextLayoutMark = 0xFEFF;

// The property's text when it reads as exactly S_OK with a text; null else.
BString TextProperty(IPropertySet* properties, const OLECHAR* key, HRESULT* read) {
  Variant value;
  *read = properties->GetProperty(BString(key).Get(), value.Put());
  if (*read != S_OK || value.Type() != VT_BSTR) return BString();
  return BString(TextOf(value.Get().bstrVal));
}

}  // namespace

HRESULT MireloDiagram::ReadDiagramProperties() {
  ComPtr<IStoredDiagram> stored;
  if (FAILED(get_SchematicDiagram(stored.Put())) || !stored) return E_FAIL;
  ComPtr<IPropertySet> properties;
  stored->get_PropertySet(properties.Put());
  if (!properties) return S_OK;
  return Guarded([&] {
    const std::pair<const OLECHAR*, bool> lists[] = {{u"FLAG_ROOT", true}, {u"FLAG_END", false}};
    for (const auto& [key, root] : lists) {
      HRESULT read = S_OK;
      BString list = TextProperty(properties.Get(), key, &read);
      if (read == S_OK && !list.IsNull()) ApplyFlagList(root, list.Get());
    }
    HRESULT read = S_OK;
    BString algorithm = TextProperty(properties.Get(), u"LastAlgoCLSID", &read);
    if (!algorithm.IsNull()) lastAlgorithm_ = std::move(algorithm);
    return S_OK;
  });
}

HRESULT MireloDiagram::ApplyFlagList(bool root, BSTR list) {
  if (!list) return S_FALSE;
  return Guarded([&] {
    for (const String& name : ReadFlagList(TextOf(list))) {
      ComPtr<IMireloElement> element;
      if (GetElementByName(1, BString(name.View()).Get(), element.Put()) != S_OK) continue;
      if (ComPtr<IMireloNodeImpl> node = element.As<IMireloNodeImpl>()) {
        root ? node->SetRootFlagQuiet() : node->SetEndFlagQuiet();
      }
    }
    return S_OK;
  });
}

HRESULT MireloDiagram::ReadLayoutBlob() {
  ComPtr<IStoredDiagram> stored;
  HRESULT hr = get_SchematicDiagram(stored.Put());
  if (FAILED(hr)) return hr;
  ComPtr<IStoredDiagramImpl> impl = stored.As<IStoredDiagramImpl>();
  if (!impl) return E_FAIL;
  ComPtr<IMemoryBlobStream> blob;
  impl->get_LayoutBlob(blob.Put());
  if (!blob) return S_OK;
  ULONG size = 0;
  if (ComPtr<IMemoryBlob> sized = blob.As<IMemoryBlob>()) sized->get_Size(&size);
  if (size == 0) return S_OK;
  ComPtr<IStream> stream = blob.As<IStream>();
  if (!stream) return E_FAIL;
  BYTE first[2] = {};
  hr = QvStreamRead(stream.Get(), first, sizeof first);
  if (FAILED(hr)) return hr;
  const USHORT value = static_cast<USHORT>(first[0] | (first[1] << 8));
  switch (value) {
    case kTextLayoutMark:
      hr = ImportTextLayout(stream.Get());
      static_cast<IMireloNetImpl*>(this)->SetLayoutLoaded();
      return hr;
    case kLayoutMarker:
      layoutLoaded_ = true;
      return S_OK;
    case 0:
      return S_OK;
    default:
      return E_FAIL;
  }
}

HRESULT MireloDiagram::RunReductionRule() {
  ComPtr<IUnknown> made;
  if (SUCCEEDED(QvCreateInstance(CLSID_ReductionRule, &made, CLSCTX_INPROC_SERVER)) && made) {
    if (ComPtr<IReductionRule> rule = made.As<IReductionRule>()) {
      rule->OnDiagramLoaded(this, static_cast<LONG>(loadMode_));
    }
  }
  return S_OK;
}

HRESULT MireloDiagram::RunDiagramLoadRule() {
  if (loadMode_ != 1 && loadMode_ != 5) return S_OK;
  ComPtr<IUnknown> made;
  if (SUCCEEDED(QvCreateInstance(CLSID_DiagramLoadRule, &made, CLSCTX_INPROC_SERVER)) && made) {
    if (ComPtr<IDiagramLoadRule> rule = made.As<IDiagramLoadRule>()) {
      rule->OnDiagramLoaded(this, static_cast<LONG>(loadMode_));
    }
  }
  return S_OK;
}

}  // namespace orvo
