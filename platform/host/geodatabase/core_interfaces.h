// Value objects of the host's geodatabase: property sets, UIDs, memory blob
// streams, sets and names.
//
// IClone, which property sets and UIDs answer as the geometries do, is declared
// with the geometry (host/geometry/interfaces.h).
#pragma once

#include "com/stream.h"
#include "com/unknown.h"
#include "com/variant.h"
#include "host/geometry/interfaces.h"

// Named values in the order they were first set. Names are compared without
// regard to letter case (the locale-free rule of com/text.h), so "Key" and "KEY"
// are one entry, which keeps the spelling it was first set with.
struct IPropertySet : IUnknown {
  static constexpr IID iid = "{F0BA6ABC-8E9F-11D0-B4AB-0000F8037368}"_guid;
  // A name already present keeps its place and takes the new value (a copy).
  virtual HRESULT SetProperty(BSTR name, VARIANT value) = 0;
  // A copy of the value; a missing name gives E_FAIL and VT_EMPTY.
  virtual HRESULT GetProperty(BSTR name, VARIANT* value) = 0;
  // S_FALSE when the name is not there.
  virtual HRESULT RemoveProperty(BSTR name) = 0;
  virtual HRESULT get_Count(LONG* count) = 0;
  // Two arrays of one length, in order: the names (VT_ARRAY | VT_BSTR) and the
  // values (VT_ARRAY | VT_VARIANT).
  virtual HRESULT GetAllProperties(VARIANT* names, VARIANT* values) = 0;
};

// A class identifier as an object.
struct IUID : IUnknown {
  static constexpr IID iid = "{1714D59B-FB22-11D1-94A2-080009EEBECB}"_guid;
  // The braced upper-case text as VT_BSTR.
  virtual HRESULT get_Value(VARIANT* value) = 0;
  // Takes a VT_BSTR holding the braced text (hex digits in either case);
  // E_INVALIDARG for anything else, the value then unchanged.
  virtual HRESULT put_Value(VARIANT value) = 0;
  // VARIANT_TRUE when `other` holds the same identifier.
  virtual HRESULT Compare(IUID* other, VARIANT_BOOL* equal) = 0;
};

// The identifier of a UID as a GUID.
struct IUIDGuid : IUnknown {
  static constexpr IID iid = "{3B916CDD-E139-11D2-9F38-00C04F6BC61A}"_guid;
  // `reserved` is 0.
  virtual HRESULT GetGuid(GUID* guid, LONG reserved) = 0;
  virtual HRESULT SetGuid(const GUID* guid) = 0;
};

// The size of a memory blob.
struct IMemoryBlob : IUnknown {
  static constexpr IID iid = "{BC92995E-E736-11D0-9A93-080009EC734B}"_guid;
  // The byte count, whatever the stream position.
  virtual HRESULT get_Size(ULONG* size) = 0;
};

// A stream of bytes held in memory; the object also answers IStream and IMemoryBlob.
struct IMemoryBlobStream : IMemoryBlob {
  static constexpr IID iid = "{BC92995F-E736-11D0-9A93-080009EC734B}"_guid;
  ORVO_EXTENDS(IMemoryBlobStream, IMemoryBlob);
  // Replaces the content by a copy of `size` bytes and puts the position at 0.
  virtual HRESULT ImportFromMemory(const BYTE* bytes, ULONG size) = 0;
  // Copies the content into `bytes`, which has room for `size` bytes: E_INVALIDARG
  // when that is less than the blob's size.
  virtual HRESULT ExportToMemory(BYTE* bytes, ULONG size) = 0;
};

// A set of objects, walked with Reset and Next.
struct ISet : IUnknown {
  static constexpr IID iid = "{76AD946F-9EA4-48BC-8CF8-E0E83EE0CD3E}"_guid;
  virtual HRESULT get_Count(LONG* count) = 0;
  virtual HRESULT Add(IUnknown* object) = 0;
  // Removes the object (by COM identity); S_FALSE when it is not in the set.
  virtual HRESULT Remove(IUnknown* object) = 0;
  virtual HRESULT Reset() = 0;
  // The next object (counted); S_FALSE and null at the end.
  virtual HRESULT Next(IUnknown** object) = 0;
};

// The name of something that can be opened: a workspace or a dataset.
struct IName : IUnknown {
  static constexpr IID iid = "{77E1699E-7381-4C69-9D2F-C2818DDCB771}"_guid;
  // A text from which put_NameString rebuilds the same name.
  virtual HRESULT get_NameString(BSTR* text) = 0;
  virtual HRESULT put_NameString(BSTR text) = 0;
  // Opens what the name names: a workspace answers IWorkspace, a dataset IDataset.
  virtual HRESULT Open(IUnknown** object) = 0;
};
