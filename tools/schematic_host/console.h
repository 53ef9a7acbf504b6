// Output of the host: UTF-8 lines on standard output, each step told in words,
// a failure with the message its error information carries.
#pragma once

#include <string>
#include <string_view>

#include "com/types.h"

namespace host {

void Line(std::string_view text);
void Section(std::string_view title);
std::string Utf8(std::u16string_view text);

// A failure as a reader wants it: the description of the thread's error
// information (which is consumed) and the code, such as
// "No dataset is named Network (0x80040680)"; the code alone without one.
std::string FailureText(HRESULT hr);

// Prints `done` when `hr` succeeded, else "could not <attempt>: <FailureText>";
// answers whether it succeeded.
bool Tell(HRESULT hr, std::string_view done, std::string_view attempt);

}  // namespace host
