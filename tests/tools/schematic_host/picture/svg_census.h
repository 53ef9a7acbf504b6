// A written picture as Python's XML parser reads it (svg_census.py): one entry
// per element but <title>, in document order, with its attributes and title.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "transit/child_process.h"

namespace picture_test {

struct SvgElement {
  std::string tag;
  std::map<std::string, std::string> attributes;
  std::optional<std::string> title;

  // The attribute's value; empty when the element has none.
  std::string operator[](const std::string& name) const {
    // Looks the name up with find, since the map's own operator[] would insert missing names and
    // cannot be called on a const map. An absent attribute and an empty one both give an empty
    // string; Has() tells them apart.
    const auto found = attributes.find(name);
    return found == attributes.end() ? std::string() : found->second;
  }
  bool Has(const std::string& name) const { return attributes.count(name) > 0; }
};

namespace census_detail {

// Undoes the backslash escapes of a listing value. A backslash followed by t, n or r becomes tab,
// line feed or carriage return; before any other character it just drops out, so a doubled
// backslash gives one. A backslash at the very end has nothing to escape and is kept.
inline std::string Unescaped(std::string_view text) {
  std::string plain;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\' || i + 1 == text.size()) {
      plain += text[i];
      continue;
    }
    const char code = text[++i];
    plain += code == 't' ? '\t' : code == 'n' ? '\n' : code == 'r' ? '\r' : code;
  }
  return plain;
}

// Takes one listing line: the tag, then name=value fields, all split at tabs. The split comes
// before unescaping, so a tab inside a value must arrive as backslash and t, or it would start a
// new field.
inline SvgElement ElementOf(std::string_view line) {
  SvgElement element;
  bool first = true;
  while (!line.empty()) {
    const size_t tab = line.find('\t');
    const std::string_view field = line.substr(0, tab);
    line = tab == std::string_view::npos ? std::string_view() : line.substr(tab + 1);
    if (first) {
      element.tag = field;
      first = false;
      continue;
    }
    // Splits at the first equals sign only, so a value may contain more of them: "style=a=b" gives
    // the name "style" and the value "a=b".
    const size_t equals = field.find('=');
    const std::string name(field.substr(0, equals));
    const std::string value = Unescaped(field.substr(equals + 1));
    // Kept apart from the attributes, so an empty title still differs from having none.
    if (name == "title") {
      element.title = value;
    } else {
      element.attributes[name] = value;
    }
  }
  return element;
}

}  // namespace census_detail

// Fails the test (and gives nothing) when the parser refuses the file.
inline std::vector<SvgElement> ReadSvg(const std::filesystem::path& file) {
  // concat adds to the whole file name, without replacing the extension: a.svg logs to
  // a.svg.census.log beside it.
  const std::filesystem::path log = std::filesystem::path(file).concat(".census.log");
  host::transit::ChildProcess python;
  host::transit::Status status =
      python.StartPiped({"python3", ORVO_SVG_CENSUS, file.string()}, log);
  std::string listing;
  char buffer[4096];
  // The output is read to its end before Wait, since a child that fills its pipe blocks until
  // someone reads. A failed start skips the loop and Wait alike and keeps its own status for the
  // message below.
  for (ssize_t got; status.ok() && (got = python.Read(buffer, sizeof buffer)) > 0;)
    listing.append(buffer, static_cast<size_t>(got));
  if (status.ok()) status = python.Wait();
  if (!status.ok()) {
    std::ifstream said(log);
    std::ostringstream traceback;
    traceback << said.rdbuf();
    ADD_FAILURE() << "the XML parser refuses " << file << ": " << status.message() << "\n"
                  << traceback.str();
    return {};
  }
  std::vector<SvgElement> elements;
  size_t start = 0;
  // Only lines closed by a line feed count; text after the last one is dropped.
  for (size_t end; (end = listing.find('\n', start)) != std::string::npos; start = end + 1)
    elements.push_back(
        census_detail::ElementOf(std::string_view(listing).substr(start, end - start)));
  return elements;
}

// The elements of one tag, in document order.
inline std::vector<SvgElement> OfTag(const std::vector<SvgElement>& elements,
                                     const std::string& tag) {
  std::vector<SvgElement> found;
  for (const SvgElement& element : elements) {
    if (element.tag == tag) found.push_back(element);
  }
  return found;
}

}  // namespace picture_test
