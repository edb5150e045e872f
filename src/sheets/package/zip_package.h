// The zip package of .xlsx/.xlsm/.xltx/.xltm/.xlsb and .ods/.ots (libzip):
// part names found without regard to letter case or slash direction, parts
// streamed with capped inflated sizes, and the package relationships.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

typedef struct zip zip_t;

namespace tabulon::sheets {

// "xl\Workbook.XML" → "xl/workbook.xml"; "." and ".." resolved.
std::string NormalizePart(std::string_view name);
// A relationship target resolved against the folder of `source`.
std::string ResolveTarget(std::string_view source, std::string_view target);

struct Relationship {
  std::string id;
  std::string type;    // the full type URI
  std::string target;  // normalized part name
};

class ZipPackage {
 public:
  // Inflated bytes of one part, and of all parts: a real full-height sheet
  // of some thirty columns is 1 GB of XML. What reading a part costs is
  // bounded by the XML budgets (workbook_budgets.h), not by its bytes.
  static constexpr uint64_t kPartCap = uint64_t{1} << 30;
  static constexpr uint64_t kTotalCap = uint64_t{2} << 30;

  explicit ZipPackage(const std::string& path);  // throws WorkbookError
  ~ZipPackage();
  ZipPackage(const ZipPackage&) = delete;
  ZipPackage& operator=(const ZipPackage&) = delete;

  bool Has(std::string_view part) const { return names_.count(NormalizePart(part)) != 0; }
  // Every part name, normalized.
  std::vector<std::string> Parts() const {
    std::vector<std::string> out;
    for (const auto& entry : names_) out.push_back(entry.first);
    return out;
  }
  // The inflated size the central directory gives for a part (0 when it
  // gives none); streaming a part checks it.
  uint64_t PartSize(std::string_view part) const;
  // Feeds the inflated part to `sink` chunk by chunk until it returns false;
  // the sink may change the bytes of a chunk in place. A missing part is an
  // error.
  void Stream(std::string_view part, const std::function<bool(char*, size_t)>& sink);

  // The relationships of `source` ("" for the package's own).
  std::vector<Relationship> Relationships(std::string_view source);

 private:
  zip_t* zip_ = nullptr;
  std::unordered_map<std::string, uint64_t> names_;
  uint64_t inflated_ = 0;
};

// Whether a relationship type ends in "/<suffix>" (Transitional and Strict
// differ only before it).
bool TypeIs(std::string_view type, std::string_view suffix);

}  // namespace tabulon::sheets
