// The stream form of a replayable operation: a u16 version, little-endian,
// then the parameter set's own stream. And the translation of the names the
// operation keeps.
#include "com/guarded.h"
#include "components/element_name_translator.h"
#include "framework/stream_io.h"
#include "framework/variant.h"
#include "operations/name_list.h"
#include "operations/replayable_operation.h"

namespace orvo {

namespace {

// Null stands both for a missing parameter set and for a set without a stream interface, so Load
// and Save answer E_FAIL for either.
ComPtr<IPersistStream> PersistenceOf(IPropertySet* parameters) {
  if (!parameters) return nullptr;
  return ComPtr<IPropertySet>(parameters).As<IPersistStream>();
}

}  // namespace

HRESULT MireloReplayableOperationBase::IsDirty() {
  return dirty_ ? S_OK : S_FALSE;
}

HRESULT MireloReplayableOperationBase::Load(IStream* stream) {
  if (!stream) return E_POINTER;
  ComPtr<IPersistStream> persistence = PersistenceOf(parameters_.Get());
  if (!persistence) return E_FAIL;
  USHORT version = 0;
  HRESULT hr = QvStreamReadValue(stream, &version);
  if (FAILED(hr)) return hr;
  // The version is tested before the set reads anything, so a stream of a higher version leaves
  // the parameters as they were. A class at version 2 reads 1 and 2 and refuses 3.
  if (version > StreamVersion()) return E_FAIL;
  hr = persistence->Load(stream);
  if (FAILED(hr)) return hr;
  // This must come after the set is filled, because an override may read the loaded parameters and
  // add the ones an older stream lacked.
  hr = com::Guarded([&] { return CompleteLoaded(version); });
  if (FAILED(hr)) return hr;
  dirty_ = false;
  return S_OK;
}

HRESULT MireloReplayableOperationBase::Save(IStream* stream, BOOL clearDirty) {
  if (!stream) return E_POINTER;
  ComPtr<IPersistStream> persistence = PersistenceOf(parameters_.Get());
  if (!persistence) return E_FAIL;
  // The version goes first because Load reads it before it hands the rest of the stream to the
  // set.
  HRESULT hr = QvStreamWriteValue(stream, StreamVersion());
  if (FAILED(hr)) return hr;
  hr = persistence->Save(stream, clearDirty);
  if (FAILED(hr)) return hr;
  // A save without clearDirty leaves IsDirty answering as before.
  if (clearDirty) dirty_ = false;
  return S_OK;
}

HRESULT MireloReplayableOperationBase::GetSizeMax(ULARGE_INTEGER* size) {
  if (!size) return E_POINTER;
  return E_NOTIMPL;
}

// ---------------------------------------------------------------------------
// Translating names

HRESULT MireloReplayableOperationBase::MapElementNames(IElementNameTranslator* translator,
                                                       IUnknown* context) {
  if (!translator) return E_INVALIDARG;
  // A failure here does not end the call: it is passed on, so that an override can still translate
  // its own lists and choose which result to return.
  const HRESULT elementNames = TranslateNames(kElementNamesKey, translator, context);
  return MapOtherNames(translator, context, elementNames);
}

HRESULT MireloReplayableOperationBase::TranslateNames(const OLECHAR* key,
                                                      IElementNameTranslator* translator,
                                                      IUnknown* context) {
  Variant value;
  ReadParameter(key, value.Put());
  // The result of the read is not needed: a value that is missing or no list has nothing to
  // translate and counts as success.
  if (!IsArrayValue(value.Get())) return S_OK;
  return com::Guarded([&] {
    NameList names = ReadNameList(value.Get());
    if (names.empty()) return S_OK;
    for (BString& name : names) {
      BString translated;
      // What the translator answers is its own affair: a name it does not
      // give is left null.
      translator->TranslateName(name.Get(), context, translated.Put());
      // Each name is replaced in its own place, so count and order stay the same. Lists paired by
      // index, such as reduced nodes and their links, depend on that.
      name = std::move(translated);
    }
    Variant renamed;
    const HRESULT hr = NameListToVariant(names, renamed.Put());
    if (FAILED(hr)) return hr;
    SetParameter(BString(key).Get(), renamed.Get());
    return S_OK;
  });
}

}  // namespace orvo
