// The legacy text model of a dataset carried over from an older release: the
// entry "Schematics.mdl" of the stream its storage object hands out, whose
// blocks feed the older definitions of existing templates and element classes
// into them through their import interface (ISchematicObjectClassV9xImpl).
//
// Stream: entries of a name (String's stream form), a 32-bit kind and a
// content (kind 0: bytes up to a zero byte; any other: 16-bit units up to a
// zero unit). The model is read as 16-bit units whatever its entry's kind.
//
// Model: logical lines (LegacyModelReader::ReadLine). At the outer level
// "GRAPHIC_TYPE" opens an element-class block, "DOCUMENT_TYPE" a template
// block, "END" ends the model. A block: an opening line, the class name, a line
// passed over, the parent's name ("NULL" for none), the two texts of the query
// definition, then the sections "ATTRIBUTE" and, for element classes,
// "PROPERTY" and "USERDATA" (each: keyword, opening line, items, "}"), and one
// closing line.
#pragma once

#include <optional>
#include <string_view>

#include "com/unknown.h"
#include "framework/string.h"

struct IStream;

namespace orvo {

class SchematicDataset;

// What one entry name and one logical line may hold, in 16-bit units; past
// them a read fails with E_FAIL and error information naming the limit.
inline constexpr int kMaxLegacyEntryNameLength = 1024;
inline constexpr int kMaxLegacyLineLength = 65536;

// Reads the model's stream. Once a read failed, every later read answers that
// failure: a failing read ends the import wherever it happens.
class LegacyModelReader {
 public:
  explicit LegacyModelReader(IStream* stream) : stream_(stream) {}

  // From the stream's start, passes over entries until the model's: S_OK with
  // the stream at its content; S_FALSE when a name cannot be read (the entries
  // ended); E_FAIL at an empty name; a failing kind or content read.
  HRESULT FindModelEntry();
  // The next logical line. A physical line ends at a unit 0, TAB, LF, CR or
  // CR LF;
  // from its first "//" on it is cut, and its spaces are trimmed at both ends.
  // One that then ends with "\" goes on, without it, with the next one. An
  // empty logical line is passed over; "NULL" (any case) reads as the empty text.
  HRESULT ReadLine(String* line);

 private:
  HRESULT Fail(HRESULT failure);
  HRESULT ReadUnit(OLECHAR* unit);
  HRESULT SkipContent(uint32_t kind);
  // Appends the next physical line, cut and trimmed, to `line`; `continues`
  // tells whether it ended with "\", which is dropped.
  HRESULT AppendPhysicalLine(String* line, bool* continues);

  IStream* stream_;
  HRESULT failure_ = S_OK;
  // The unit read after a CR that was no LF.
  std::optional<OLECHAR> lookahead_;
};

// Whether a class's query reads from a table other than the class's own one:
// true when the table name is not found past the query's start, or only after
// its first "WHERE" (both without regard to case); false when either is empty.
bool QueryLacksOwnTable(std::u16string_view query, std::u16string_view ownTable);

// The import, run by the lazy load of a dataset of an older release: the
// storage object's legacy stream, when there is one and it is not empty, read
// through ImportLegacyModelStream. E_FAIL without the storage interface.
HRESULT ImportLegacyModel(SchematicDataset& dataset);
// Reads the model of `stream` into the classes of the dataset's registries
// until "END", then finishes every template and element class. A failing read
// ends the import with that failure, the classes unfinished; otherwise the
// result is the finishing failure, else the last failing block's, else S_OK.
HRESULT ImportLegacyModelStream(SchematicDataset& dataset, IStream* stream);

}  // namespace orvo
