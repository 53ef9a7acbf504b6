// The stream forms of the map objects (IPersistStream), and what their readers
// and writers share.
//
// Every form opens with four magic bytes and a u16 version (1), and uses the
// forms of host/geodatabase/value_stream.h: integers little-endian, doubles as
// their IEEE 754 bits little-endian, a text as a u32 count of UTF-16 units and
// the units, and an object as its class identifier, a u32 byte count and the
// bytes its own Save wrote (a null object is the null identifier and count 0).
// A flag is a u8, 0 or 1.
//
//   layer template      "OSLT"  name (text), u32 count n, n objects: the
//                               sublayers in order, none of them made of layers
//                               and no two of one name (a template whose
//                               sublayers were renamed onto one name is not
//                               written: E_INVALIDARG with the reason)
//   feature layer       "OFLY"  name (text), source name and data name (dataset
//                               names, below), renderer (object), renderer
//                               companion (object, a UID), label classes
//                               (object), display labels (flag), label UID (object)
//   simple renderer     "OSRD"  symbol (object)
//   simple symbol       "OSSY"  colour (u32), size (double)
//   text symbol         "OTSY"  colour (u32), size (double), font name (text)
//   label placement     "OLPL"  on top (flag)
//   label class         "OLCL"  name (text), simple expression (flag),
//                               expression (text), text symbol (object),
//                               placement (object)
//   label classes       "OLCC"  u32 count n, n objects: the label classes in order
//
//   dataset name        a flag: 0 for no name, else 1 followed by the name
//                       (text), the dataset type (i32) and a flag: 0 for no
//                       workspace name, else 1 followed by the workspace path
//                       (text) and type (i32)
//
// A feature layer keeps the names of its data, not the open feature class: a
// layer read back is connected again through ILayerDataConnect.
//
// A form that is cut short, carries another magic or version, holds a flag other
// than 0 or 1, a value its object cannot take or an object of the wrong kind is
// refused with a message (GDB_E_CORRUPT or the stream's failure), and the object
// keeps its content. So is an object whose class is not registered.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "com/com_ptr.h"
#include "com/stream.h"
#include "framework/stream_io.h"
#include "host/geodatabase/core_interfaces.h"
#include "host/geodatabase/value_stream.h"

namespace host::carto {

inline constexpr uint16_t kFormVersion = 1;

// Reports a damaged form: GDB_E_CORRUPT with "The stored form is damaged: " and `what`.
HRESULT Corrupt(std::u16string_view what);

HRESULT WriteText(IStream* stream, std::u16string_view text);
HRESULT ReadText(IStream* stream, std::u16string* text);
HRESULT WriteFlag(IStream* stream, bool flag);
HRESULT ReadFlag(IStream* stream, bool* flag);

// A nested object: null, or one that answers I (else the form is damaged).
HRESULT WriteNested(IStream* stream, IUnknown* object);
HRESULT ReadNestedObject(IStream* stream, REFIID riid, void** object, std::u16string_view what);
template <class I>
HRESULT ReadNested(IStream* stream, ComPtr<I>* object, std::u16string_view what) {
  return ReadNestedObject(stream, I::iid, object->PutVoid(), what);
}

// A u32 count and that many nested objects, each answering I. Reading stops at
// the first object that cannot be read, so a count the form cannot back costs
// nothing.
template <class I>
HRESULT WriteNestedList(IStream* stream, const std::vector<ComPtr<I>>& objects) {
  HRESULT hr = QvStreamWriteValue(stream, static_cast<uint32_t>(objects.size()));
  for (size_t i = 0; SUCCEEDED(hr) && i < objects.size(); ++i)
    hr = WriteNested(stream, objects[i].Get());
  return hr;
}
template <class I>
HRESULT ReadNestedList(IStream* stream, std::vector<ComPtr<I>>* objects, std::u16string_view what) {
  objects->clear();
  uint32_t count = 0;
  HRESULT hr = QvStreamReadValue(stream, &count);
  for (uint32_t i = 0; SUCCEEDED(hr) && i < count; ++i) {
    ComPtr<I> object;
    hr = ReadNested(stream, &object, what);
    if (SUCCEEDED(hr) && !object) hr = Corrupt(std::u16string(u"a missing ").append(what));
    if (SUCCEEDED(hr)) objects->push_back(std::move(object));
  }
  return hr;
}

// A dataset name (IDatasetName), or none. Writing a name that does not answer
// IDatasetName gives E_INVALIDARG.
HRESULT WriteDatasetName(IStream* stream, IName* name);
HRESULT ReadDatasetName(IStream* stream, ComPtr<IName>* name);

}  // namespace host::carto
