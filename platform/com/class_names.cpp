// The texts of class identifiers: braced GUID text and ProgIDs from the registry.
#include <cstring>
#include <string>

#include "com/class_table.h"
#include "com/registry.h"
#include "com/text.h"

namespace {

// A task-memory copy of `text`.
HRESULT TaskMemText(const std::u16string& text, LPOLESTR* out) {
  // The size counts the terminating zero. The caller owns the block and frees it with
  // CoTaskMemFree. On failure *out is not written, so callers set it to null beforehand.
  auto* copy = static_cast<LPOLESTR>(CoTaskMemAlloc((text.size() + 1) * sizeof(OLECHAR)));
  if (!copy) return E_OUTOFMEMORY;
  std::memcpy(copy, text.c_str(), (text.size() + 1) * sizeof(OLECHAR));
  *out = copy;
  return S_OK;
}

// Braced GUID text into *guid; GUID_NULL and false on any other text.
bool ParseGuid(LPCOLESTR text, GUID* guid) {
  // Callers turn away a null text before coming here.
  if (com::GuidFromString(com::View(text), *guid)) return true;
  *guid = GUID_NULL;
  return false;
}

}  // namespace

HRESULT ProgIDFromCLSID(REFCLSID clsid, LPOLESTR* progId) {
  if (!progId) return E_POINTER;
  *progId = nullptr;
  const auto text =
      com::ReadRegistryText(HKEY_CLASSES_ROOT, u"CLSID\\" + com::GuidToString(clsid) + u"\\ProgID");
  // An empty ProgID value counts as a missing one.
  if (!text || text->empty()) return REGDB_E_CLASSNOTREG;
  return TaskMemText(*text, progId);
}

HRESULT CLSIDFromProgID(LPCOLESTR progId, CLSID* clsid) {
  if (!clsid) return E_POINTER;
  *clsid = CLSID_NULL;
  // *clsid is already cleared here, so each failure from this point on leaves CLSID_NULL.
  if (!progId) return E_INVALIDARG;
  const std::u16string_view name = com::View(progId);
  // A ProgID is one key name; a backslash would reach into other keys.
  if (name.empty() || name.find(u'\\') != std::u16string_view::npos) return CO_E_CLASSSTRING;
  const auto text = com::ReadRegistryText(HKEY_CLASSES_ROOT, std::u16string(name) + u"\\CLSID");
  // A CLSID value that is not GUID text gets the same answer as an unregistered ProgID.
  if (!text || !ParseGuid(text->c_str(), clsid)) return CO_E_CLASSSTRING;
  return S_OK;
}

// Reads no registry, so a ProgID is not looked up here but refused as malformed text.
HRESULT CLSIDFromString(LPCOLESTR text, CLSID* clsid) {
  if (!clsid) return E_POINTER;
  if (!text) {
    *clsid = CLSID_NULL;
    return E_INVALIDARG;
  }
  return ParseGuid(text, clsid) ? S_OK : CO_E_CLASSSTRING;
}

// Unlike CLSIDFromString, it answers E_INVALIDARG for malformed text as well as for null.
HRESULT IIDFromString(LPCOLESTR text, IID* iid) {
  if (!iid) return E_POINTER;
  if (!text) {
    *iid = IID_NULL;
    return E_INVALIDARG;
  }
  return ParseGuid(text, iid) ? S_OK : E_INVALIDARG;
}

int StringFromGUID2(REFGUID guid, LPOLESTR buffer, int size) {
  const std::u16string text = com::GuidToString(guid);
  // `size` counts characters, not bytes: the text has 38 and its zero makes 39, so a size of 38
  // answers 0 and leaves the buffer untouched.
  if (!buffer || size < static_cast<int>(text.size() + 1)) return 0;
  std::memcpy(buffer, text.c_str(), (text.size() + 1) * sizeof(OLECHAR));
  return static_cast<int>(text.size() + 1);
}

HRESULT StringFromCLSID(REFCLSID clsid, LPOLESTR* text) {
  if (!text) return E_POINTER;
  *text = nullptr;
  return TaskMemText(com::GuidToString(clsid), text);
}
