// An OLE2 compound file (libgsf), with its root streams found by name
// without regard to letter case.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

typedef struct _GsfInfile GsfInfile;

namespace tabulon::sheets {

class Ole2Container {
 public:
  explicit Ole2Container(const std::string& path);  // throws WorkbookError
  ~Ole2Container();
  Ole2Container(const Ole2Container&) = delete;
  Ole2Container& operator=(const Ole2Container&) = delete;

  // Index of the root stream called `name` in any letter case, or -1.
  int Find(std::string_view name) const;
  // The whole stream; refuses streams beyond `cap` bytes.
  std::vector<uint8_t> Read(int index, size_t cap) const;

 private:
  GsfInfile* file_ = nullptr;
};

}  // namespace tabulon::sheets
