// Numbers and texts as the picture's SVG file holds them.
#pragma once

#include <string>
#include <string_view>

namespace host::picture {

// Appends a finite number in the "C" form, whatever the process's locale: the
// shortest digits that read back as the number, "." as the decimal point, an
// exponent only where it is shorter ("1e-07"). A negative zero is written 0.
void AppendNumber(std::string& out, double number);

// Appends `text` as UTF-8 that an XML reader gives back as the text, in element
// content and in quoted attribute values alike: "&", "<", ">", '"' and "'" as
// entity references, a carriage return as a character reference (readers would
// turn it into a line feed), and each character XML cannot hold (controls other
// than tab and line feed, unpaired surrogates, U+FFFE and U+FFFF) as U+FFFD.
void AppendEscapedText(std::string& out, std::u16string_view text);

}  // namespace host::picture
