/*
 * Puts bytes on disk, either as they are or packed as a zip, and formats failure reports. Errors
 * in creating or writing these files also end in Broken, which aborts, so callers have no result
 * to check. Since abort runs no destructors, an InputFile already written stays on disk after such
 * a stop.
 */
#include "fuzz_support.h"

#include <zip.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

#include <fcntl.h>
#include <unistd.h>

namespace tabulon::fuzz {

namespace {

std::string TempFolder() {
  if (const char* dir = std::getenv("TABULON_FUZZ_TMP"); dir && *dir) return dir;
  return access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
}

}  // namespace

// The process id keeps parallel fuzzers apart; two objects with the same name in one process share
// a file.
InputFile::InputFile(std::string_view name)
    : path_(TempFolder() + "/tabulon-fuzz-" + std::to_string(getpid()) + "-" + std::string(name)) {}

InputFile::~InputFile() { unlink(path_.c_str()); }

void InputFile::Write(const void* data, size_t size) const {
  const int fd = open(path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) Broken("cannot create the input file", path_);
  const char* p = static_cast<const char*>(data);
  while (size > 0) {
    const ssize_t n = write(fd, p, size);
    if (n <= 0) Broken("cannot write the input file", path_);
    p += n;
    size -= static_cast<size_t>(n);
  }
  close(fd);
}

void WriteZip(const std::string& path, const std::vector<ZipPart>& parts) {
  int error = 0;
  zip_t* zip = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
  if (!zip) Broken("libzip cannot create", path);
  for (const ZipPart& part : parts) {
    // The final 0 leaves ownership with `parts`: libzip reads the bytes at zip_close, so they must
    // stay unchanged until then.
    zip_source_t* source = zip_source_buffer(zip, part.data.data(), part.data.size(), 0);
    const zip_int64_t index = source ? zip_file_add(zip, part.name.c_str(), source, ZIP_FL_ENC_UTF_8) : -1;
    if (index < 0) {
      // zip_file_add takes over the source only on success, so after a failure it is freed here.
      if (source) zip_source_free(source);
      zip_discard(zip);
      Broken("libzip cannot add", part.name);
    }
    zip_set_file_compression(zip, static_cast<zip_uint64_t>(index), part.deflated ? ZIP_CM_DEFLATE : ZIP_CM_STORE,
                             1);
  }
  if (zip_close(zip) != 0) {
    // Copied before zip_discard, which frees the archive that owns the message.
    std::string why = zip_strerror(zip);
    zip_discard(zip);
    Broken("libzip cannot write", path + ": " + why);
  }
}

void Broken(std::string_view what, std::string_view detail) {
  std::fprintf(stderr, "\n==tabulon-fuzz== BROKEN PROMISE: %.*s\n", static_cast<int>(what.size()), what.data());
  if (!detail.empty()) std::fprintf(stderr, "%.*s\n", static_cast<int>(detail.size()), detail.data());
  std::fflush(stderr);
  std::abort();
}

std::string Printable(std::string_view bytes, size_t limit) {
  std::string out;
  auto put = [&](std::string_view piece) {
    for (unsigned char c : piece) {
      if (c >= 0x20 && c < 0x7F && c != '\\') {
        out.push_back(static_cast<char>(c));
      } else {
        char hex[5];
        std::snprintf(hex, sizeof hex, "\\x%02X", c);
        out += hex;
      }
    }
  };
  if (bytes.size() <= limit) {
    put(bytes);
  } else {
    // With limit 600, 1000 bytes give the first 300, a note of 400 left out, and the last 300.
    put(bytes.substr(0, limit / 2));
    out += " […" + std::to_string(bytes.size() - limit) + " bytes…] ";
    put(bytes.substr(bytes.size() - limit / 2));
  }
  return out;
}

}  // namespace tabulon::fuzz
