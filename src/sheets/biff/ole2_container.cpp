/*
 * Opens a compound file through libgsf, looks a root entry up by name and copies its whole stream
 * into memory. The index that Find returns is what Read takes, once the caller has ruled out -1.
 * The object holds one reference to the libgsf file from construction to destruction.
 */
#include "sheets/biff/ole2_container.h"

#include "sheets/workbook_error.h"

#include <gsf/gsf-infile-msole.h>
#include <gsf/gsf-infile.h>
#include <gsf/gsf-input-stdio.h>
#include <gsf/gsf-input.h>

#include <strings.h>

namespace tabulon::sheets {

Ole2Container::Ole2Container(const std::string& path) {
  GError* error = nullptr;
  GsfInput* input = gsf_input_stdio_new(path.c_str(), &error);
  if (!input) {
    std::string detail = error ? error->message : "";
    if (error) g_error_free(error);
    Corrupt(detail);
  }
  file_ = gsf_infile_msole_new(input, &error);
  // The opened file keeps its own reference to the input, so ours is dropped at once, before the
  // check, which covers the failure path too.
  g_object_unref(input);
  if (!file_) {
    std::string detail = error ? error->message : "";
    if (error) g_error_free(error);
    Corrupt(detail);
  }
}

Ole2Container::~Ole2Container() {
  if (file_) g_object_unref(file_);
}

int Ole2Container::Find(std::string_view name) const {
  const int count = gsf_infile_num_children(file_);
  for (int i = 0; i < count; ++i) {
    const char* child = gsf_infile_name_by_index(file_, i);
    // The sizes are compared first because strncasecmp looks at name.size() characters only:
    // "Book" would otherwise match "Bookkeeping".
    if (child && std::string_view(child).size() == name.size() &&
        strncasecmp(child, name.data(), name.size()) == 0)
      return i;
  }
  return -1;
}

std::vector<uint8_t> Ole2Container::Read(int index, size_t cap) const {
  GsfInput* stream = gsf_infile_child_by_index(file_, index);
  if (!stream) Corrupt("stream");
  const gsf_off_t size = gsf_input_size(stream);
  // Checked before the buffer is allocated, so a huge declared size costs no memory.
  if (size < 0 || static_cast<uint64_t>(size) > cap) {
    g_object_unref(stream);
    throw WorkbookError(Problem::TooLarge);
  }
  std::vector<uint8_t> data(static_cast<size_t>(size));
  size_t done = 0;
  while (done < data.size()) {
    size_t chunk = std::min<size_t>(data.size() - done, 1 << 20);
    if (!gsf_input_read(stream, chunk, data.data() + done)) {
      g_object_unref(stream);
      CutOff("stream");
    }
    done += chunk;
  }
  g_object_unref(stream);
  return data;
}

}  // namespace tabulon::sheets
