#include "sheets/package/xml_events.h"

#include "sheets/package/xml_expat.h"
#include "sheets/package/xml_scanner.h"

namespace tabulon::sheets {

void ParseXmlPart(ZipPackage& zip, std::string_view part, XmlHandler& handler) {
  if (!ScanXmlPart(zip, part, handler)) ParseXmlPartExpat(zip, part, handler);
}

}  // namespace tabulon::sheets
