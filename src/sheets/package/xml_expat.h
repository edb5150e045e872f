// XML with expat: the reference the project's scanner (xml_scanner.h) and
// decoder (xml_decoder.h) are checked against by their tests and fuzz
// target, reading a document in the encoding it declares (expat knows
// UTF-8, UTF-16, ISO-8859-1 and US-ASCII). Entity declarations are refused
// and external entities are never loaded.
#pragma once

#include "sheets/package/xml_events.h"

#include <string>
#include <string_view>

namespace tabulon::sheets {

class ZipPackage;

// Parses a package part with expat.
void ParseXmlPartExpat(ZipPackage& zip, std::string_view part, XmlHandler& handler);
// Parses a document held whole with expat (to check the scanner against).
void ParseXmlExpat(std::string document, XmlHandler& handler);

}  // namespace tabulon::sheets
