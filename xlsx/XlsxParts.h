#pragma once
// The parts a package being saved holds besides its source file: whole texts and bytes that
// replace or add to the source's entries, and parts made again while the archive is written.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

class XlsxEntryProducer;

// Part name -> part text (UTF-8), in plain byte order of the names.
using XlsxPartTextMap = std::map<std::string, std::string>;
// Part name -> part bytes.
using XlsxPartBytesMap = std::map<std::string, std::vector<unsigned char>>;

// A part whose text is made again while the archive is written, never held whole (a large
// sheet patched while it streams): its exact size, and how to make it.
struct XlsxMadePart {
    std::string name;
    std::uint64_t size = 0;
    std::function<std::unique_ptr<XlsxEntryProducer>()> open;
};
// ASCII-folded part name -> the part.
using XlsxMadePartMap = std::map<std::string, XlsxMadePart>;
