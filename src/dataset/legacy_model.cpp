#include "dataset/legacy_model.h"

#include <algorithm>
#include <iterator>

#include "com/guarded.h"
#include "com/stream.h"
#include "com/text.h"
#include "dataset/error_report.h"
#include "dataset/name_utilities.h"
#include "dataset/schematic_dataset.h"
#include "framework/bstring.h"
#include "framework/stream_io.h"
#include "framework/string_array.h"
#include "interfaces/attributes.h"
#include "interfaces/object_classes.h"
#include "interfaces/schematic_dataset.h"
#include "storage/interfaces.h"

namespace orvo {
namespace {

constexpr std::u16string_view kModelEntryName = u"Schematics.mdl";
constexpr OLECHAR kSpace = u' ';
constexpr OLECHAR kSlash = u'/';
constexpr OLECHAR kContinuation = u'\\';
constexpr std::u16string_view kNullLine = u"NULL";

// The outer level's keywords, compared exactly.
constexpr std::u16string_view kElementClassBlock = u"GRAPHIC_TYPE";
constexpr std::u16string_view kTemplateBlock = u"DOCUMENT_TYPE";
constexpr std::u16string_view kModelEnd = u"END";
// The sections' keywords, compared without regard to case, and their end.
constexpr std::u16string_view kAttributeSection = u"ATTRIBUTE";
constexpr std::u16string_view kPropertySection = u"PROPERTY";
constexpr std::u16string_view kUserDataSection = u"USERDATA";
constexpr std::u16string_view kSectionEnd = u"}";
constexpr std::u16string_view kItemSeparator = u"#";

// The predefined roles a USERDATA key gives an attribute, keys compared exactly.
struct UserDataRole {
  std::u16string_view key;
  const OLECHAR* role;
};
constexpr UserDataRole kUserDataRoles[] = {
    {u"FOID", u"FOID"},        {u"FCN", u"FCN"},
    {u"FDSN", u"FDSN"},        {u"PEN", u"PEN"},
    {u"PTN", u"PTN"},          {u"FLAG_ROOT", u"RootFlag"},
    {u"FLAG_END", u"EndFlag"}, {u"CM", u"ContainerMargin"},
};

// A PROPERTY item's attribute is kept in a field and computed on every event.
constexpr LONG kPropertyStorageMode = AttributeStorageField;
constexpr LONG kImportedEvaluationMode = AttributeEvaluationOnAllEvents;
// A template whose query reads another table loads its diagrams always and
// evaluates its query on every event.
constexpr LONG kForeignQueryEvaluationMode = 2;
constexpr LONG kOwnQueryEvaluationMode = 0;

bool IsLineTerminator(OLECHAR unit) {
  return unit == 0 || unit == u'\t' || unit == u'\n' || unit == u'\r';
}

HRESULT ReportLimit(const OLECHAR* what) {
  return ReportError(E_FAIL, ISchematicDataset::iid, what);
}

const OLECHAR* RoleOf(std::u16string_view key) {
  const auto found = std::find_if(std::begin(kUserDataRoles), std::end(kUserDataRoles),
                                  [&](const UserDataRole& role) { return role.key == key; });
  return found == std::end(kUserDataRoles) ? nullptr : found->role;
}

}  // namespace

// ---------------------------------------------------------------------------
// The reader

HRESULT LegacyModelReader::Fail(HRESULT failure) {
  failure_ = failure;
  return failure;
}

HRESULT LegacyModelReader::ReadUnit(OLECHAR* unit) {
  if (FAILED(failure_)) return failure_;
  if (lookahead_) {
    *unit = *lookahead_;
    lookahead_.reset();
    return S_OK;
  }
  uint16_t value = 0;
  const HRESULT hr = QvStreamReadValue(stream_, &value);
  if (FAILED(hr)) return Fail(hr);
  *unit = static_cast<OLECHAR>(value);
  return S_OK;
}

HRESULT LegacyModelReader::SkipContent(uint32_t kind) {
  if (kind == 0) {
    for (;;) {
      uint8_t byte = 0;
      const HRESULT hr = QvStreamReadValue(stream_, &byte);
      if (FAILED(hr)) return Fail(hr);
      if (byte == 0) return S_OK;
    }
  }
  for (OLECHAR unit = 1; unit != 0;) {
    const HRESULT hr = ReadUnit(&unit);
    if (FAILED(hr)) return hr;
  }
  return S_OK;
}

HRESULT LegacyModelReader::FindModelEntry() {
  if (FAILED(failure_)) return failure_;
  if (!stream_) return Fail(E_POINTER);
  LARGE_INTEGER start{};
  HRESULT hr = stream_->Seek(start, STREAM_SEEK_SET, nullptr);
  if (FAILED(hr)) return Fail(hr);
  lookahead_.reset();
  for (;;) {
    // String reads a long name in slices, failing as soon as the stream ends,
    // so what it takes follows the stream, not the count before the name.
    String name;
    if (FAILED(name.ReadFromStream(stream_))) return S_FALSE;
    if (name.IsEmpty()) return Fail(E_FAIL);
    if (name.GetLength() > kMaxLegacyEntryNameLength) {
      return Fail(ReportLimit(u"a legacy model entry name is longer than 1024 units"));
    }
    uint32_t kind = 0;
    hr = QvStreamReadValue(stream_, &kind);
    if (FAILED(hr)) return Fail(hr);
    if (name.CompareNoCase(kModelEntryName) == 0) return S_OK;
    hr = SkipContent(kind);
    if (FAILED(hr)) return hr;
  }
}

HRESULT LegacyModelReader::AppendPhysicalLine(String* line, bool* continues) {
  // Spaces and a "/" are held back until what follows them is known: spaces
  // before the line's end are trimmed, and "//" starts the comment. So the
  // length checked is the length the line will have.
  String physical;
  int heldSpaces = 0;
  bool heldSlash = false;
  bool comment = false;
  // Appends `count` units of `unit`, or fails the read past the limit.
  const auto take = [&](size_t count, OLECHAR unit) -> HRESULT {
    const size_t length = static_cast<size_t>(line->GetLength() + physical.GetLength()) + count;
    if (length > static_cast<size_t>(kMaxLegacyLineLength)) {
      return Fail(ReportLimit(u"a legacy model line is longer than 65536 units"));
    }
    for (size_t i = 0; i < count; ++i)
      physical.Append(unit);
    return S_OK;
  };
  // The spaces held, unless they lead the line, then the "/" held.
  const auto takeHeld = [&]() -> HRESULT {
    HRESULT hr = physical.IsEmpty() ? S_OK : take(heldSpaces, kSpace);
    if (SUCCEEDED(hr) && heldSlash) hr = take(1, kSlash);
    heldSpaces = 0;
    heldSlash = false;
    return hr;
  };
  for (;;) {
    OLECHAR unit = 0;
    HRESULT hr = ReadUnit(&unit);
    if (FAILED(hr)) return hr;
    if (IsLineTerminator(unit)) {
      // CR LF ends one line, as LF alone does, so that a continued line
      // reads the same whichever ends it.
      if (unit == u'\r' && SUCCEEDED(ReadUnit(&unit)) && unit != u'\n') lookahead_ = unit;
      break;
    }
    if (comment) continue;
    if (unit == kSlash && heldSlash) {
      comment = true;
      heldSlash = false;
      continue;
    }
    if (heldSlash) {
      hr = takeHeld();
      if (FAILED(hr)) return hr;
    }
    if (unit == kSpace) {
      ++heldSpaces;
    } else if (unit == kSlash) {
      heldSlash = true;
    } else {
      hr = takeHeld();
      if (SUCCEEDED(hr)) hr = take(1, unit);
      if (FAILED(hr)) return hr;
    }
  }
  if (heldSlash) {
    const HRESULT hr = takeHeld();
    if (FAILED(hr)) return hr;
  }
  *continues = !physical.IsEmpty() && physical[physical.GetLength() - 1] == kContinuation;
  line->Append(physical.View().substr(0, physical.GetLength() - (*continues ? 1 : 0)));
  return S_OK;
}

HRESULT LegacyModelReader::ReadLine(String* line) {
  if (FAILED(failure_)) return failure_;
  if (!line) return E_POINTER;
  return com::Guarded([&]() -> HRESULT {
    String logical;
    for (;;) {
      bool continues = false;
      const HRESULT hr = AppendPhysicalLine(&logical, &continues);
      if (FAILED(hr)) return hr;
      if (continues || logical.IsEmpty()) continue;
      if (logical.CompareNoCase(kNullLine) == 0) logical.Clear();
      *line = std::move(logical);
      return S_OK;
    }
  });
}

// ---------------------------------------------------------------------------
// The classes' own tables

bool QueryLacksOwnTable(std::u16string_view query, std::u16string_view ownTable) {
  if (query.empty() || ownTable.empty()) return false;
  const String text(query);
  const int where = text.FindNoCase(u"WHERE");
  const int table = text.FindNoCase(ownTable);
  return table < 1 || table > where;
}

namespace {

// The query text and the own table's name of a class; empty when either
// cannot be had.
template <class Impl>
bool ClassQueryLacksOwnTable(ISchematicObjectClass* objectClass,
                             HRESULT (Impl::*tableName)(BSTR*)) {
  BString query, table;
  ComPtr<Impl> impl;
  if (FAILED(objectClass->get_QuerySQLRequest(query.Put()))) return false;
  if (FAILED(QueryInterfaceAs(objectClass, &impl)) || !impl ||
      FAILED((impl.Get()->*tableName)(table.Put()))) {
    return false;
  }
  return QueryLacksOwnTable(query.View(), table.View());
}

void EndImportOf(IUnknown* objectClass) {
  ComPtr<ISchematicObjectClassV9xImpl> import;
  if (SUCCEEDED(QueryInterfaceAs(objectClass, &import)) && import) import->EndImport();
}

HRESULT FinishLegacyImport(SchematicDataset& dataset) {
  return com::Guarded([&] {
    for (const auto& diagramClass :
         dataset.ChildrenAs<ISchematicDiagramClass>(SchematicDataset::Registry::kDiagramClasses)) {
      const bool foreign = ClassQueryLacksOwnTable(
          diagramClass.Get(), &ISchematicDiagramClassImpl::get_DiagramTableName);
      diagramClass->put_AlwaysLoadDiagrams(foreign ? VARIANT_TRUE : VARIANT_FALSE);
      diagramClass->put_QueryEvaluationMode(foreign ? kForeignQueryEvaluationMode
                                                    : kOwnQueryEvaluationMode);
      EndImportOf(diagramClass.Get());
    }
    for (const auto& elementClass :
         dataset.ChildrenAs<ISchematicElementClass>(SchematicDataset::Registry::kElementClasses)) {
      const bool foreign = ClassQueryLacksOwnTable(
          elementClass.Get(), &ISchematicElementClassImpl::get_ElementTableName);
      elementClass->put_QueryEvaluationMode(foreign ? kForeignQueryEvaluationMode
                                                    : kOwnQueryEvaluationMode);
      EndImportOf(elementClass.Get());
    }
    return S_OK;
  });
}

// ---------------------------------------------------------------------------
// Blocks

// One block of the model, for the class it names.
class BlockImport {
 public:
  BlockImport(SchematicDataset& dataset, LegacyModelReader& reader, bool elementClass)
      : dataset_(dataset), reader_(reader), elementClass_(elementClass) {}

  HRESULT Run() {
    String ignored, name;
    HRESULT hr = reader_.ReadLine(&ignored);
    if (SUCCEEDED(hr)) hr = reader_.ReadLine(&name);
    if (FAILED(hr)) return hr;
    // A class the dataset does not have is passed over: the outer level reads
    // the rest of its block, and ignores it.
    if (FAILED(FindClass(name, &class_)) || !class_ ||
        FAILED(QueryInterfaceAs(class_.Get(), &import_)) || !import_) {
      return S_OK;
    }
    String parent, query, fieldIds;
    hr = reader_.ReadLine(&ignored);
    if (SUCCEEDED(hr)) hr = reader_.ReadLine(&parent);
    if (SUCCEEDED(hr)) hr = reader_.ReadLine(&query);
    if (SUCCEEDED(hr)) hr = reader_.ReadLine(&fieldIds);
    if (FAILED(hr)) return hr;
    if (!parent.IsEmpty()) SetParent(parent);
    hr =
        import_->ImportQueryDefinition(BString(query.View()).Get(), BString(fieldIds.View()).Get());
    if (FAILED(hr)) return hr;
    // The line after the sections, the block's closing line, is the block's.
    String line;
    hr = reader_.ReadLine(&line);
    HRESULT definitions = S_OK;
    if (SUCCEEDED(hr) && IsKeyword(line, kAttributeSection)) {
      hr = ReadSection([&](const String& item) {
        const HRESULT imported = import_->ImportAttributeDefinition(BString(item.View()).Get());
        if (FAILED(imported)) definitions = imported;
      });
      if (SUCCEEDED(hr)) hr = reader_.ReadLine(&line);
    }
    if (elementClass_ && SUCCEEDED(hr)) hr = ReadElementClassSections(&line);
    if (FAILED(hr)) return hr;
    const HRESULT upgraded = import_->Upgrade();
    return FAILED(upgraded) ? upgraded : definitions;
  }

 private:
  static bool IsKeyword(const String& line, std::u16string_view keyword) {
    return line.CompareNoCase(keyword) == 0;
  }

  HRESULT FindClass(const String& name, ComPtr<ISchematicObjectClass>* found) {
    const BString text(name.View());
    HRESULT hr = S_OK;
    if (elementClass_) {
      ComPtr<ISchematicElementClass> elementClass;
      hr = dataset_.FindElementClassByName(text.Get(), nullptr, elementClass.Put());
      *found = std::move(elementClass);
    } else {
      ComPtr<ISchematicDiagramClass> diagramClass;
      hr = dataset_.FindDiagramClassByName(text.Get(), nullptr, diagramClass.Put());
      *found = std::move(diagramClass);
    }
    return hr;
  }

  // The private setter refuses a parent that would close a loop and leaves
  // the class without parent then; the result is not looked at.
  void SetParent(const String& name) {
    ComPtr<ISchematicObjectClass> parent;
    if (FAILED(FindClass(name, &parent)) || !parent) return;
    if (elementClass_) {
      ComPtr<ISchematicElementClassImpl> impl;
      ComPtr<ISchematicElementClass> typed;
      if (SUCCEEDED(QueryInterfaceAs(class_.Get(), &impl)) && impl &&
          SUCCEEDED(QueryInterfaceAs(parent.Get(), &typed))) {
        impl->putref_Parent(typed.Get());
      }
    } else {
      ComPtr<ISchematicDiagramClassImpl> impl;
      ComPtr<ISchematicDiagramClass> typed;
      if (SUCCEEDED(QueryInterfaceAs(class_.Get(), &impl)) && impl &&
          SUCCEEDED(QueryInterfaceAs(parent.Get(), &typed))) {
        impl->putref_Parent(typed.Get());
      }
    }
  }

  // A section after its keyword: its opening line, then each item until "}".
  template <class Item>
  HRESULT ReadSection(Item item) {
    String line;
    HRESULT hr = reader_.ReadLine(&line);
    while (SUCCEEDED(hr) && SUCCEEDED(hr = reader_.ReadLine(&line)) && line != kSectionEnd) {
      item(line);
    }
    return hr;
  }

  // The attribute an item's second "#" piece names, of the class or of its
  // parents; null when the item has one piece or none has that name.
  ComPtr<ISchematicAttribute> ItemAttribute(const String& item, String* key) {
    StringArray pieces;
    SplitEscapedList(pieces, item.View(), kItemSeparator, 2);
    *key = pieces[0];
    ComPtr<ISchematicAttribute> attribute;
    if (pieces.GetCount() < 2 || !container_) return attribute;
    container_->GetSchematicAttribute(BString(pieces[1].View()).Get(), VARIANT_TRUE,
                                      attribute.Put());
    return attribute;
  }

  HRESULT ReadElementClassSections(String* line) {
    if (FAILED(QueryInterfaceAs(class_.Get(), &container_))) container_.Reset();
    HRESULT hr = S_OK;
    if (IsKeyword(*line, kPropertySection)) {
      hr = ReadSection([&](const String& item) {
        String key;
        ComPtr<ISchematicAttributeManagement> modes;
        ComPtr<ISchematicAttribute> attribute = ItemAttribute(item, &key);
        if (attribute && SUCCEEDED(QueryInterfaceAs(attribute.Get(), &modes)) && modes) {
          modes->put_StorageMode(kPropertyStorageMode);
          modes->put_EvaluationMode(kImportedEvaluationMode);
        }
      });
      if (SUCCEEDED(hr)) hr = reader_.ReadLine(line);
    }
    if (SUCCEEDED(hr) && IsKeyword(*line, kUserDataSection)) {
      hr = ReadSection([&](const String& item) {
        String key;
        ComPtr<ISchematicAttributeManagement> modes;
        ComPtr<ISchematicAttribute> attribute = ItemAttribute(item, &key);
        if (attribute && SUCCEEDED(QueryInterfaceAs(attribute.Get(), &modes)) && modes) {
          modes->put_EvaluationMode(kImportedEvaluationMode);
        }
        if (const OLECHAR* role = RoleOf(key.View())) {
          import_->ImportAttribute(attribute.Get(), BString(role).Get());
        }
      });
      if (SUCCEEDED(hr)) hr = reader_.ReadLine(line);
    }
    return hr;
  }

  SchematicDataset& dataset_;
  LegacyModelReader& reader_;
  const bool elementClass_;
  ComPtr<ISchematicObjectClass> class_;
  ComPtr<ISchematicObjectClassV9xImpl> import_;
  ComPtr<ISchematicAttributeContainer> container_;
};

}  // namespace

// ---------------------------------------------------------------------------
// The import

HRESULT ImportLegacyModelStream(SchematicDataset& dataset, IStream* stream) {
  LegacyModelReader reader(stream);
  // Where the entries end without the model, the reading starts where the
  // search stopped, and its first read fails.
  HRESULT hr = reader.FindModelEntry();
  if (FAILED(hr)) return hr;
  HRESULT lastBlock = S_OK;
  for (;;) {
    String line;
    hr = reader.ReadLine(&line);
    if (FAILED(hr)) return hr;
    if (line == kModelEnd) break;
    const bool elementClass = line == kElementClassBlock;
    if (!elementClass && line != kTemplateBlock) continue;
    const HRESULT block =
        com::Guarded([&] { return BlockImport(dataset, reader, elementClass).Run(); });
    if (FAILED(block)) lastBlock = block;
  }
  const HRESULT finished = FinishLegacyImport(dataset);
  return FAILED(finished) ? finished : lastBlock;
}

HRESULT ImportLegacyModel(SchematicDataset& dataset) {
  ComPtr<IStoredDataset> stored;
  if (!dataset.Storage() || FAILED(QueryInterfaceAs(dataset.Storage(), &stored)) || !stored) {
    return E_FAIL;
  }
  ComPtr<IMemoryBlob> holder;
  HRESULT hr = stored->get_LegacyModelStream(holder.Put());
  if (FAILED(hr)) return hr;
  if (!holder) return S_OK;
  ULONG size = 0;
  hr = holder->get_Size(&size);
  if (FAILED(hr)) return hr;
  if (size == 0) return S_OK;
  ComPtr<IStream> stream;
  if (FAILED(QueryInterfaceAs(holder.Get(), &stream)) || !stream) return E_FAIL;
  return ImportLegacyModelStream(dataset, stream.Get());
}

}  // namespace orvo
