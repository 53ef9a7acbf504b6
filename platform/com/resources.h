// String resources of modules.
//
// A module registers its string table for its handle when it is attached; a
// localized resource module is a resource-only handle made from a table, released
// with FreeLibrary. LoadStringW reads either.
#pragma once

#include <initializer_list>
#include <string>
#include <vector>

#include "com/module.h"
#include "com/types.h"

namespace com {

struct StringResource {
  UINT id;
  const char16_t* text;
};

// Gives `module` the string table `entries` (the texts are copied), replacing any
// table it had. A null module or text, or an id listed twice, is refused (false).
bool RegisterStringTable(HMODULE module, const std::vector<StringResource>& entries);
inline bool RegisterStringTable(HMODULE module, std::initializer_list<StringResource> entries) {
  return RegisterStringTable(module, std::vector<StringResource>(entries));
}
// Removes the module's table; pointers handed out by LoadStringW for it die with it.
void RevokeStringTable(HMODULE module);

// The text of string `id` of `module`; empty when there is none.
std::u16string LoadResourceString(HMODULE module, UINT id);

// A resource-only module holding `entries`, as a localized resource module is;
// FreeLibrary releases it. Null when the table is refused.
HMODULE CreateResourceModule(const std::vector<StringResource>& entries);
inline HMODULE CreateResourceModule(std::initializer_list<StringResource> entries) {
  return CreateResourceModule(std::vector<StringResource>(entries));
}

}  // namespace com

extern "C" {

// Copies string `id` of `module` (null: the main program) into `buffer` of `size`
// characters, cut to size - 1 and zero-terminated, and answers the characters
// copied without the zero; 0 when the string is not there. With `size` 0,
// `buffer` receives a read-only pointer to the text itself (not zero-terminated
// by contract) and the answer is its length.
int LoadStringW(HINSTANCE module, UINT id, LPWSTR buffer, int size);

}  // extern "C"
