// The XML scanner against expat. The input is one document, put in a zip as
// a workbook part; it is parsed by expat, by the scanner as the readers call
// it, and by the scanner fed in chunks of a size the input picks. On every
// document expat accepts, the scanner (unless it leaves the document to
// expat) accepts it too and delivers the same events; cut into chunks it
// leaves the same documents to expat and reads the rest as in one piece,
// the same events or a refusal.
#include "fuzz_support.h"

#include "sheets/xml_recorder.h"  // tests/sheets: the recorder the scanner's tests compare with

#include "sheets/package/xml_expat.h"
#include "sheets/package/xml_scanner.h"
#include "sheets/package/zip_package.h"
#include "sheets/workbook_error.h"

#include <cstdint>
#include <string>

namespace {

using tabulon::fuzz::Broken;
using tabulon::fuzz::Printable;
using tabulon::sheets::WorkbookError;
using tabulon::sheets::XmlScanner;
using tabulon::support::XmlRecorder;

constexpr char kPart[] = "xl/part.xml";

struct Outcome {
  bool ok = true;
  bool deferred = false;
  std::string events;
  std::string error;
};

size_t ChunkSize(const uint8_t* data, size_t size) {
  static constexpr size_t kSizes[] = {1, 2, 3, 5, 7, 13, 64, 1000, 4095, 4096, 4097, 9001, 65536};
  uint32_t hash = 2166136261u;
  for (size_t i = 0; i < size && i < 64; ++i) hash = (hash ^ data[i]) * 16777619u;
  hash ^= static_cast<uint32_t>(size);
  return kSizes[hash % (sizeof kSizes / sizeof kSizes[0])];
}

// The events `parse` delivers to a recorder, and how it ended: `parse`
// returns false when the scanner left the document to expat.
template <class Parse>
Outcome Record(Parse parse) {
  Outcome out;
  XmlRecorder recorder;
  try {
    out.deferred = !parse(recorder);
  } catch (const WorkbookError& e) {
    out.ok = false;
    out.error = e.detail();
  }
  recorder.Flush();
  out.events = recorder.out;
  return out;
}

Outcome Chunked(const std::string& doc, size_t chunk) {
  return Record([&](XmlRecorder& recorder) {
    XmlScanner scanner(recorder);
    std::string piece;
    for (size_t at = 0;; at += chunk) {
      const bool last = at + chunk >= doc.size();
      piece.assign(doc, at < doc.size() ? at : doc.size(), chunk);  // a fresh copy: the scanner writes into it
      if (scanner.Feed(piece.data(), piece.size(), last) == XmlScanner::Status::Defer) return false;
      if (last) return true;
    }
  });
}

std::string Report(const std::string& doc, const Outcome& a, const char* aName, const Outcome& b, const char* bName) {
  auto line = [](const char* name, const Outcome& o) {
    return std::string(name) + (o.deferred ? " deferred" : o.ok ? " ok" : " failed: " + o.error) + "\n  " +
           Printable(o.events) + "\n";
  };
  return "document: " + Printable(doc) + "\n" + line(aName, a) + line(bName, b);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const tabulon::fuzz::InputFile file("part.zip");
  const std::string doc(reinterpret_cast<const char*>(data), size);
  tabulon::fuzz::WriteZip(file.path(), {{kPart, doc, false}});
  tabulon::sheets::ZipPackage zip(file.path());

  const Outcome expat = Record([&](XmlRecorder& recorder) {
    tabulon::sheets::ParseXmlPartExpat(zip, kPart, recorder);
    return true;
  });
  const Outcome scanner =
      Record([&](XmlRecorder& recorder) { return tabulon::sheets::ScanXmlPart(zip, kPart, recorder); });
  if (expat.ok && !scanner.deferred && (!scanner.ok || scanner.events != expat.events))
    Broken("the scanner reads a well-formed document otherwise than expat",
           Report(doc, expat, "expat", scanner, "scanner"));

  // Cut into chunks, the document is left to expat or not as in one piece,
  // and read alike, or refused both ways (where it is refused may differ).
  const size_t chunk = ChunkSize(data, size);
  const Outcome cut = Chunked(doc, chunk);
  if (cut.deferred != scanner.deferred ||
      (!scanner.deferred && (cut.ok != scanner.ok || (cut.ok && cut.events != scanner.events))))
    Broken("the scanner reads a document cut into chunks of " + std::to_string(chunk) + " otherwise",
           Report(doc, scanner, "whole", cut, "chunked"));
  return 0;
}
