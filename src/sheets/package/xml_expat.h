// XML with expat: the parts the project's scanner (xml_scanner.h) defers go
// here, and so does a whole document the scanner's tests and fuzz target
// compare it with. Entity declarations are refused and external entities are
// never loaded.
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
