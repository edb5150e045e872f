// What the fuzz targets share: the input as a file (the readers open paths),
// a small zip writer for targets that wrap their input in a workbook, and the
// report of a broken promise, which stops the run the way a sanitizer report
// does so that libFuzzer keeps the input.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tabulon::fuzz {

// A file of this process, in memory (/dev/shm, or $TABULON_FUZZ_TMP), that
// each input is written to in turn; removed when the process ends normally.
class InputFile {
 public:
  // `name`: the file name after the process's own prefix ("input.xlsx").
  explicit InputFile(std::string_view name);
  ~InputFile();
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;

  const std::string& path() const { return path_; }
  // Replaces the file's bytes.
  void Write(const void* data, size_t size) const;

 private:
  std::string path_;
};

// One part of a zip package: what WriteZip writes, and what the zip targets'
// mutator unpacks and packs again.
struct ZipPart {
  std::string name;
  std::string data;
  bool deflated = false;
};

// Writes a zip of `parts` in their order to `path` (libzip).
void WriteZip(const std::string& path, const std::vector<ZipPart>& parts);

// Prints what went wrong and aborts: libFuzzer saves the input as a crash.
[[noreturn]] void Broken(std::string_view what, std::string_view detail = {});

// Escapes bytes for a report: printable ASCII as it is, the rest as \xHH; long
// texts cut in the middle.
std::string Printable(std::string_view bytes, size_t limit = 600);

}  // namespace tabulon::fuzz
