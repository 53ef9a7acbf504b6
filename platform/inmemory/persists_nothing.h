// IPersistStream of an object that keeps nothing in a stream: it has no class
// identifier to give (E_NOTIMPL), Load and Save read and write nothing, and its
// size is 0. Whether it is dirty is the object's own answer.
#pragma once

#include "com/stream.h"

namespace inmemory {

struct PersistsNothing : IPersistStream {
  HRESULT GetClassID(CLSID* clsid) override {
    if (!clsid) return E_POINTER;
    *clsid = CLSID_NULL;
    return E_NOTIMPL;
  }
  HRESULT Load(IStream* stream) override { return stream ? S_OK : E_POINTER; }
  HRESULT Save(IStream* stream, BOOL) override { return stream ? S_OK : E_POINTER; }
  HRESULT GetSizeMax(ULARGE_INTEGER* size) override {
    if (!size) return E_POINTER;
    size->QuadPart = 0;
    return S_OK;
  }
};

}  // namespace inmemory
