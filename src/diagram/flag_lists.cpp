#include "diagram/flag_lists.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "framework/escaped_list.h"
#include "framework/string_array.h"

namespace orvo {
namespace {

constexpr std::u16string_view kSeparator = u";";

}  // namespace

std::vector<String> ReadFlagList(std::u16string_view list) {
  StringArray pieces;
  framework::SplitEscapedList(pieces, list, kSeparator, 0);
  // The text after the last ";" is no name; an empty piece ends the list.
  std::vector<String> names;
  for (int index = 0; index + 1 < pieces.GetCount() && !pieces[index].IsEmpty(); ++index) {
    names.push_back(pieces[index]);
  }
  return names;
}

void AppendFlagListName(String& list, std::u16string_view name) {
  // An empty name would end the list, one ending in a backslash would escape
  // its separator and join the next name: either would cost the names after it.
  if (name.empty() || name.back() == u'\\') return;
  list += framework::EscapeSeparator(name, kSeparator).View();
  list += kSeparator;
}

int RunLayoutFlagsInput(const uint8_t* data, size_t size) {
  std::u16string text(size / 2, u'\0');
  if (!text.empty()) std::memcpy(text.data(), data, text.size() * 2);
  const std::vector<String> first = ReadFlagList(text);
  String written;
  for (const String& name : first)
    AppendFlagListName(written, name.View());
  if (ReadFlagList(written.View()) != first) std::abort();
  return 0;
}

}  // namespace orvo
