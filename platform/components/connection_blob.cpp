/*
 * Writes and reads the stored bytes of a connection: magic, version, kind, then the path as a
 * counted text. Writing stops at the first stream failure and returns it. Reading checks each
 * field before going on to the next and turns a failed read or an unexpected value into one
 * corrupt-connection error with its reason. The size calculation must stay in step with the
 * writer.
 */
#include "components/connection_blob.h"

#include <cstring>

#include "com/guarded.h"
#include "components/ids.h"
#include "components/report.h"
#include "framework/stream_io.h"
#include "framework/string.h"

namespace components {

namespace {

constexpr char kMagic[4] = {'O', 'S', 'D', 'P'};
constexpr uint16_t kVersion = 1;
constexpr size_t kHeaderSize = sizeof(kMagic) + sizeof(uint16_t) + sizeof(uint32_t);

HRESULT ReportCorrupt(const char16_t* why) {
  return ReportError(SCHCMP_E_CORRUPT_CONNECTION,
                     std::u16string(u"The stored connection cannot be read: ") + why);
}

}  // namespace

ULONG ConnectionSize(const ConnectionForm& form) {
  // The header takes 4 + 2 + 4 = 10 bytes and the unit count 4 more, so a path of 3 units needs 20
  // bytes.
  return static_cast<ULONG>(kHeaderSize + sizeof(uint32_t) + 2 * form.path.size());
}

HRESULT WriteConnection(IStream* stream, const ConnectionForm& form) {
  return com::Guarded([&] {
    HRESULT hr = QvStreamWrite(stream, kMagic, sizeof(kMagic));
    if (SUCCEEDED(hr)) hr = QvStreamWriteValue(stream, kVersion);
    if (SUCCEEDED(hr)) hr = QvStreamWriteValue(stream, static_cast<uint32_t>(form.kind));
    if (SUCCEEDED(hr)) hr = String(form.path).WriteToStream(stream);
    return hr;
  });
}

HRESULT ReadConnection(ISequentialStream* stream, ConnectionForm* form) {
  if (!stream || !form) return E_POINTER;
  return com::Guarded([&] {
    char magic[sizeof(kMagic)] = {};
    uint16_t version = 0;
    uint32_t kind = 0;
    uint32_t units = 0;
    if (FAILED(QvStreamRead(stream, magic, sizeof(magic))) ||
        std::memcmp(magic, kMagic, sizeof(kMagic)) != 0) {
      return ReportCorrupt(u"it is not a connection of this provider");
    }
    if (FAILED(QvStreamReadValue(stream, &version)) || version != kVersion) {
      return ReportCorrupt(u"unknown version");
    }
    if (FAILED(QvStreamReadValue(stream, &kind)) ||
        kind != static_cast<uint32_t>(ConnectionKind::kSqliteFile)) {
      return ReportCorrupt(u"unknown kind of workspace");
    }
    // The count is checked before the string is allocated, so a damaged count cannot ask for a
    // huge buffer.
    if (FAILED(QvStreamReadValue(stream, &units)) || units > kMaxPathUnits) {
      return ReportCorrupt(u"its path is missing or too long");
    }
    std::u16string path(units, u'\0');
    for (char16_t& unit : path) {
      uint16_t value = 0;
      if (FAILED(QvStreamReadValue(stream, &value))) return ReportCorrupt(u"its path is cut off");
      unit = static_cast<char16_t>(value);
    }
    // The caller's form changes only once the whole path has been read; after a failure it is as
    // it was, though the stream has moved on.
    form->kind = ConnectionKind::kSqliteFile;
    form->path = std::move(path);
    return S_OK;
  });
}

}  // namespace components
