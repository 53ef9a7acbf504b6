// Any bytes as older definitions of an element class, read as 16-bit units
// (little-endian) in lines: the first a query text, the second a field-id
// text, each further one an attribute text. The class imports each, renames
// every attribute it made to the name the next line begins with, upgrades and
// ends the import.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "framework/bstring.h"
#include "fuzz/support/fresh_dataset.h"
#include "interfaces/object_classes.h"

namespace {

std::vector<std::u16string> Lines(const uint8_t* data, size_t size) {
  std::vector<std::u16string> lines(1);
  for (size_t at = 0; at + 1 < size; at += 2) {
    const char16_t unit = static_cast<char16_t>(data[at] | (data[at + 1] << 8));
    if (unit == u'\n') {
      lines.emplace_back();
    } else {
      lines.back().push_back(unit);
    }
  }
  return lines;
}

// The piece of `line` before its first "#", and the one after it.
std::u16string Piece(const std::u16string& line, int index) {
  size_t start = 0;
  for (int i = 0; i < index && start != std::u16string::npos; ++i) {
    start = line.find(u'#', start);
    if (start != std::u16string::npos) ++start;
  }
  if (start == std::u16string::npos) return {};
  return line.substr(start, line.find(u'#', start) - start);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  orvo::fuzz::PrepareProcess();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  orvo::fuzz::FreshDataset fresh;
  ComPtr<ISchematicElementClass> substations = fresh.ElementClass(u"Substations");
  ComPtr<ISchematicObjectClassV9xImpl> import;
  if (!fresh.Ready() || !substations || FAILED(QueryInterfaceAs(substations.Get(), &import)) ||
      !import) {
    return 0;
  }
  const std::vector<std::u16string> lines = Lines(data, size);
  const std::u16string fieldIds = lines.size() > 1 ? lines[1] : std::u16string();
  import->ImportQueryDefinition(BString(lines[0]).Get(), BString(fieldIds).Get());
  ComPtr<ISchematicAttributeContainer> container;
  QueryInterfaceAs(substations.Get(), &container);
  for (size_t i = 2; i < lines.size(); ++i) {
    import->ImportAttributeDefinition(BString(lines[i]).Get());
    // The attribute the line names, of the class or of its parent, to be known
    // under the first piece of the next line.
    ComPtr<ISchematicAttribute> attribute;
    if (container) {
      container->GetSchematicAttribute(BString(Piece(lines[i], 1)).Get(), VARIANT_TRUE,
                                       attribute.Put());
    }
    const std::u16string next = i + 1 < lines.size() ? Piece(lines[i + 1], 0) : u"FOID";
    import->ImportAttribute(attribute.Get(), BString(next).Get());
  }
  import->Upgrade();
  import->EndImport();
  return 0;
}
