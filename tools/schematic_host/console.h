// Output of the host: UTF-8 lines on standard output, HRESULTs in hex.
#pragma once

#include <string>
#include <string_view>

#include "com/types.h"

namespace host {

void Line(std::string_view text);
void Section(std::string_view title);
std::string Utf8(std::u16string_view text);
std::string Hex(HRESULT hr);

}  // namespace host
