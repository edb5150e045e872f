// A mutator for inputs that are zip packages (.xlsx, .xlsb, .ods): most of
// the time it unpacks the input, lets libFuzzer change the bytes of one part
// and packs it again with sound sizes and CRCs. Changed bytes inside a
// deflated part would nearly always fail the CRC check, so a plain byte
// mutator hardly gets past the zip layer into the XML and BIFF12 readers.
// Now and then the whole input is mutated as plain bytes, for the zip layer
// itself. Linked into the zip targets only: libFuzzer finds the hook by name.
#include "fuzz_support.h"

#include <zip.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

extern "C" size_t LLVMFuzzerMutate(uint8_t* data, size_t size, size_t maxSize);

namespace {

using tabulon::fuzz::ZipPart;

// Inflated bytes the mutator unpacks at most; a larger package (a bomb) is
// mutated as plain bytes.
constexpr size_t kUnpackCap = size_t{8} << 20;

bool Unpack(const uint8_t* data, size_t size, std::vector<ZipPart>& entries) {
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* source = zip_source_buffer_create(data, size, 0, &error);
  if (!source) return false;
  zip_t* zip = zip_open_from_source(source, ZIP_RDONLY, &error);
  zip_error_fini(&error);
  if (!zip) {
    zip_source_free(source);
    return false;
  }
  bool ok = true;
  size_t total = 0;
  const zip_int64_t count = zip_get_num_entries(zip, 0);
  for (zip_int64_t i = 0; ok && i < count; ++i) {
    zip_stat_t st;
    zip_stat_init(&st);
    const zip_uint64_t index = static_cast<zip_uint64_t>(i);
    if (zip_stat_index(zip, index, 0, &st) != 0 || !(st.valid & ZIP_STAT_NAME) || !(st.valid & ZIP_STAT_SIZE) ||
        st.size > kUnpackCap - total) {
      ok = false;
      break;
    }
    ZipPart e;
    e.name = st.name;
    e.deflated = (st.valid & ZIP_STAT_COMP_METHOD) && st.comp_method != ZIP_CM_STORE;
    e.data.resize(static_cast<size_t>(st.size));
    zip_file_t* file = zip_fopen_index(zip, index, 0);
    if (!file) {
      ok = false;
      break;
    }
    size_t got = 0;
    while (got < e.data.size()) {
      const zip_int64_t n = zip_fread(file, e.data.data() + got, e.data.size() - got);
      if (n <= 0) break;
      got += static_cast<size_t>(n);
    }
    // Reading to the end makes libzip check the CRC.
    char probe;
    ok = got == e.data.size() && zip_fread(file, &probe, 1) == 0;
    zip_fclose(file);
    total += e.data.size();
    entries.push_back(std::move(e));
  }
  zip_discard(zip);
  return ok && !entries.empty();
}

// The packed bytes, or 0 when they do not fit in `maxSize`.
size_t Pack(const std::vector<ZipPart>& entries, uint8_t* out, size_t maxSize) {
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* buffer = zip_source_buffer_create(nullptr, 0, 0, &error);
  if (!buffer) return 0;
  zip_source_keep(buffer);
  zip_t* zip = zip_open_from_source(buffer, ZIP_TRUNCATE, &error);
  zip_error_fini(&error);
  if (!zip) {
    zip_source_free(buffer);
    zip_source_free(buffer);
    return 0;
  }
  for (const ZipPart& e : entries) {
    zip_source_t* part = zip_source_buffer(zip, e.data.data(), e.data.size(), 0);
    const zip_int64_t index = part ? zip_file_add(zip, e.name.c_str(), part, ZIP_FL_ENC_GUESS) : -1;
    if (index < 0) {
      if (part) zip_source_free(part);
      continue;  // a name libzip will not take twice: leave that part out
    }
    zip_set_file_compression(zip, static_cast<zip_uint64_t>(index), e.deflated ? ZIP_CM_DEFLATE : ZIP_CM_STORE, 1);
  }
  size_t size = 0;
  if (zip_close(zip) != 0) {
    zip_discard(zip);
  } else {
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_source_stat(buffer, &st) == 0 && (st.valid & ZIP_STAT_SIZE) && st.size <= maxSize &&
        zip_source_open(buffer) == 0) {
      std::vector<uint8_t> bytes(static_cast<size_t>(st.size));
      if (zip_source_read(buffer, bytes.data(), bytes.size()) == static_cast<zip_int64_t>(bytes.size())) {
        std::memcpy(out, bytes.data(), bytes.size());
        size = bytes.size();
      }
      zip_source_close(buffer);
    }
  }
  zip_source_free(buffer);
  return size;
}

}  // namespace

extern "C" size_t LLVMFuzzerCustomMutator(uint8_t* data, size_t size, size_t maxSize, unsigned int seed) {
  std::minstd_rand random(seed);
  const bool zip = size >= 4 && std::memcmp(data, "PK\x03\x04", 4) == 0;
  if (!zip || random() % 8 == 0) return LLVMFuzzerMutate(data, size, maxSize);
  std::vector<ZipPart> entries;
  if (!Unpack(data, size, entries)) return LLVMFuzzerMutate(data, size, maxSize);

  ZipPart& e = entries[random() % entries.size()];
  if (random() % 16 == 0) {
    e.deflated = !e.deflated;  // the other inflate path
  } else {
    const size_t length = e.data.size();
    const size_t room = std::min(maxSize, length + length / 2 + 64);
    if (length >= room) return LLVMFuzzerMutate(data, size, maxSize);  // a part larger than any input may be
    e.data.resize(room);
    e.data.resize(LLVMFuzzerMutate(reinterpret_cast<uint8_t*>(e.data.data()), length, room));
  }
  const size_t packed = Pack(entries, data, maxSize);
  return packed > 0 ? packed : LLVMFuzzerMutate(data, size, maxSize);
}
