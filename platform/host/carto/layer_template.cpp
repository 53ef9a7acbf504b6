/*
 * Keeps an ordered list of sublayers that callers find by index, by identity or by name. CheckJoin
 * holds the rules for membership: no composite layers, no layer twice, and no two names that
 * differ only in case. Add applies it to one newcomer, and CheckRules replays it over a whole list
 * before writing and after reading. Names are asked of the sublayers at each search and not cached
 * here, so a rename made directly on a sublayer is seen at once.
 */
#include "host/carto/layer_template.h"

#include <algorithm>

#include "com/text.h"
#include "framework/bstring.h"
#include "host/carto/indexed.h"
#include "host/carto/report.h"
#include "host/geodatabase/arguments.h"

namespace host::carto {

using geodatabase::TextOf;

namespace {

const com::ClassRegistration<SchematicLayerTemplate> kRegistration(CLSID_SchematicLayerTemplate);

BString NameOf(ILayer* layer) {
  BString name;
  layer->get_Name(name.Put());
  return name;
}

}  // namespace

HRESULT SchematicLayerTemplate::get_Name(BSTR* name) {
  return geodatabase::GiveText(name_, name);
}

HRESULT SchematicLayerTemplate::put_Name(BSTR name) {
  return geodatabase::TakeText(name, &name_);
}

HRESULT SchematicLayerTemplate::get_Valid(VARIANT_BOOL* valid) {
  return geodatabase::GiveFlag(true, valid);
}

HRESULT SchematicLayerTemplate::get_Count(LONG* count) {
  return GiveCount(sublayers_, count);
}

HRESULT SchematicLayerTemplate::get_Layer(LONG index, ILayer** layer) {
  return GiveAt(sublayers_, index, layer, u"The layer template has no sublayer at this index");
}

HRESULT SchematicLayerTemplate::Add(ILayer* layer) {
  if (!layer) return E_POINTER;
  return geodatabase::Guarded([&] {
    // Checked before the append, so a refused layer leaves the list unchanged.
    const HRESULT hr = CheckJoin(sublayers_, layer);
    if (SUCCEEDED(hr)) sublayers_.emplace_back(layer);
    return hr;
  });
}

HRESULT SchematicLayerTemplate::Delete(ILayer* layer) {
  if (!layer) return E_POINTER;
  // Compares object identity, not names, so another layer with the same name is not deleted in its
  // place.
  const auto held =
      std::find_if(sublayers_.begin(), sublayers_.end(),
                   [&](const ComPtr<ILayer>& s) { return IsSameObject(s.Get(), layer); });
  // S_FALSE still passes SUCCEEDED, so a caller who must know whether something was removed has to
  // compare with S_OK.
  if (held == sublayers_.end()) return S_FALSE;
  sublayers_.erase(held);
  return S_OK;
}

HRESULT SchematicLayerTemplate::Clear() {
  sublayers_.clear();
  return S_OK;
}

HRESULT SchematicLayerTemplate::Initialize() {
  // Detaches each feature layer from its feature class and passes over sublayers of other kinds.
  // The first failure ends the walk, with the layers before it already detached.
  for (const ComPtr<ILayer>& sublayer : sublayers_) {
    if (ComPtr<IFeatureLayer> featureLayer = sublayer.As<IFeatureLayer>()) {
      const HRESULT hr = featureLayer->putref_FeatureClass(nullptr);
      if (FAILED(hr)) return hr;
    }
  }
  return S_OK;
}

HRESULT SchematicLayerTemplate::RenameElementClass(BSTR oldName, BSTR newName) {
  const auto renamed = Find(sublayers_, TextOf(oldName));
  if (renamed == sublayers_.end()) return S_FALSE;
  const auto taken = Find(sublayers_, TextOf(newName));
  // Finding the renamed sublayer itself is no clash, which allows a change of case alone: "Roads"
  // to "ROADS" finds the same entry twice and goes ahead.
  if (taken != sublayers_.end() && taken != renamed) {
    return ReportError(E_INVALIDARG, u"Another sublayer of the layer template has this name");
  }
  // The name lives in the sublayer, so this changes the layer object itself for everyone who holds
  // it.
  return (*renamed)->put_Name(newName);
}

HRESULT SchematicLayerTemplate::RemoveElementClass(BSTR name) {
  const auto removed = Find(sublayers_, TextOf(name));
  if (removed == sublayers_.end()) return S_FALSE;
  sublayers_.erase(removed);
  return S_OK;
}

HRESULT SchematicLayerTemplate::FindSubLayer(BSTR name, ILayer** layer) {
  if (!layer) return E_POINTER;
  *layer = nullptr;
  return geodatabase::Guarded([&] {
    const auto found = Find(sublayers_, TextOf(name));
    return found == sublayers_.end() ? S_FALSE : found->CopyTo(layer);
  });
}

HRESULT SchematicLayerTemplate::WriteBody(IStream* stream) const {
  // A sublayer renamed after it joined may now share a name with another; a
  // form holding both would be refused when read, so none is written.
  HRESULT hr = CheckRules(sublayers_);
  if (SUCCEEDED(hr)) hr = WriteText(stream, name_);
  return FAILED(hr) ? hr : WriteNestedList(stream, sublayers_);
}

HRESULT SchematicLayerTemplate::ReadBody(IStream* stream) {
  std::u16string name;
  // The name and layers are taken over only after both the read and the rules succeed, so a bad
  // form leaves the template as it was.
  Layers read;
  HRESULT hr = ReadText(stream, &name);
  if (SUCCEEDED(hr)) hr = ReadNestedList(stream, &read, u"layer");
  if (FAILED(hr)) return hr;
  // The same rules as Add, so a form written elsewhere cannot break them.
  if (FAILED(CheckRules(read))) return Corrupt(u"a sublayer the template cannot hold");
  name_ = std::move(name);
  sublayers_ = std::move(read);
  return S_OK;
}

HRESULT SchematicLayerTemplate::CheckRules(const Layers& layers) {
  // Rebuilds the list one layer at a time, so each layer is compared only with those before it;
  // checked against the full list, it would clash with itself.
  Layers joined;
  for (const ComPtr<ILayer>& layer : layers) {
    const HRESULT hr = CheckJoin(joined, layer.Get());
    if (FAILED(hr)) return hr;
    joined.push_back(layer);
  }
  return S_OK;
}

HRESULT SchematicLayerTemplate::CheckJoin(const Layers& layers, ILayer* layer) {
  // This template answers ICompositeLayer too, so the test also keeps it from being added to
  // itself or to another template.
  if (ComPtr<ICompositeLayer> group; SUCCEEDED(QueryInterfaceAs(layer, &group))) {
    return ReportError(E_INVALIDARG, u"A layer template holds no layer made of layers");
  }
  for (const ComPtr<ILayer>& held : layers) {
    if (IsSameObject(held.Get(), layer)) {
      return ReportError(E_INVALIDARG, u"The layer template holds this layer already");
    }
  }
  if (Find(layers, NameOf(layer).View()) != layers.end()) {
    return ReportError(E_INVALIDARG, u"Another sublayer of the layer template has this name");
  }
  return S_OK;
}

SchematicLayerTemplate::Layers::const_iterator SchematicLayerTemplate::Find(
    const Layers& layers, std::u16string_view name) {
  // Gives the first match in list order. Each comparison calls get_Name on a sublayer.
  return std::find_if(layers.begin(), layers.end(), [&](const ComPtr<ILayer>& layer) {
    return com::EqualsNoCase(NameOf(layer.Get()).View(), name);
  });
}

}  // namespace host::carto
