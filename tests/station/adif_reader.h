// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cctype>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace qvr::test {

// A reader of ADI files made from the format's description alone, to read
// back what the contact log wrote: text before the first '<' opens a header
// that ends with <EOH>; a field is <NAME:LENGTH> or <NAME:LENGTH:TYPE>
// followed by exactly LENGTH bytes of value; anything between fields is
// ignored; <EOR> ends a record. Names are not case-sensitive (kept upper
// case here). A malformed file throws.
struct AdifFile {
  using Fields = std::map<std::string, std::string>;
  std::optional<Fields> header;
  std::vector<Fields> records;
};

inline AdifFile ReadAdif(std::string_view text) {
  AdifFile file;
  size_t at = 0;
  AdifFile::Fields fields;
  const bool hasHeader = !text.empty() && text[0] != '<';
  bool inHeader = hasHeader;
  while (true) {
    const size_t open = text.find('<', at);
    if (open == std::string_view::npos) break;
    const size_t close = text.find('>', open);
    if (close == std::string_view::npos) throw std::runtime_error("a tag without its '>'");
    std::string tag(text.substr(open + 1, close - open - 1));
    for (char& c : tag) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    at = close + 1;
    if (tag == "EOH" || tag == "EOR") {
      if (tag == "EOH") {
        if (!inHeader) throw std::runtime_error("<EOH> outside a header");
        file.header = fields;
        inHeader = false;
      } else {
        if (inHeader) throw std::runtime_error("<EOR> inside the header");
        file.records.push_back(fields);
      }
      fields.clear();
      continue;
    }
    const size_t colon = tag.find(':');
    if (colon == std::string::npos) throw std::runtime_error("a field without a length: " + tag);
    const std::string name = tag.substr(0, colon);
    std::string length = tag.substr(colon + 1);
    if (const size_t type = length.find(':'); type != std::string::npos) length.resize(type);
    if (length.empty() || length.find_first_not_of("0123456789") != std::string::npos)
      throw std::runtime_error("a bad length: " + tag);
    const size_t n = std::stoul(length);
    if (at + n > text.size()) throw std::runtime_error("a value running past the end: " + tag);
    fields[name] = std::string(text.substr(at, n));
    at += n;
  }
  if (inHeader) throw std::runtime_error("a header without <EOH>");
  if (!fields.empty()) throw std::runtime_error("fields after the last <EOR>");
  return file;
}

}  // namespace qvr::test
