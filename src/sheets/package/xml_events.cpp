/*
 * Pushes a zip part's chunks through a stack-held decoder to the handler, until the data ends or
 * the status is no longer Going.
 */
#include "sheets/package/xml_events.h"

#include "sheets/package/xml_decoder.h"
#include "sheets/package/zip_package.h"

namespace tabulon::sheets {

void ParseXmlPart(ZipPackage& zip, std::string_view part, XmlHandler& handler) {
  XmlDecoder decoder(handler);
  XmlScanner::Status status = XmlScanner::Status::Going;
  zip.Stream(part, [&](char* data, size_t size) {
    status = decoder.Feed(data, size, false);
    return status == XmlScanner::Status::Going;
  });
  // Only a parse still Going is told of the end; after an early stop the rest is unread.
  if (status == XmlScanner::Status::Going) decoder.Feed(nullptr, 0, true);
}

}  // namespace tabulon::sheets
