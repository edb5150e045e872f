// Reads a zip package from memory with libzip, for the tests of the .docx
// and .odt writers: the entries in their stored order, each with its method,
// and its inflated bytes (libzip checks size and CRC as it reads).
#pragma once

#include <QByteArray>
#include <QString>

#include <zip.h>

#include <vector>

namespace tabulon::support {

struct ZipPart {
  QString name;
  int method = -1;  // ZIP_CM_STORE, ZIP_CM_DEFLATE
  QByteArray bytes;
  bool readOk = false;
};

struct ZipParts {
  bool ok = false;
  std::vector<ZipPart> entries;
  const ZipPart* find(const QString& name) const {
    for (const ZipPart& e : entries) {
      if (e.name == name) return &e;
    }
    return nullptr;
  }
  QByteArray part(const QString& name) const {
    const ZipPart* e = find(name);
    return e ? e->bytes : QByteArray();
  }
};

inline ZipParts ReadZip(const QByteArray& bytes) {
  ZipParts package;
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* src = zip_source_buffer_create(bytes.constData(), static_cast<zip_uint64_t>(bytes.size()), 0, &error);
  zip_t* za = src ? zip_open_from_source(src, ZIP_CHECKCONS | ZIP_RDONLY, &error) : nullptr;
  zip_error_fini(&error);
  if (!za) {
    if (src) zip_source_free(src);
    return package;
  }
  package.ok = true;
  const zip_int64_t n = zip_get_num_entries(za, 0);
  for (zip_int64_t i = 0; i < n; ++i) {
    zip_stat_t st;
    zip_stat_init(&st);
    ZipPart entry;
    if (zip_stat_index(za, static_cast<zip_uint64_t>(i), 0, &st) == 0) {
      entry.name = QString::fromUtf8(st.name);
      entry.method = st.comp_method;
      zip_file_t* f = zip_fopen_index(za, static_cast<zip_uint64_t>(i), 0);
      if (f) {
        entry.bytes.resize(static_cast<qsizetype>(st.size));
        const zip_int64_t got = zip_fread(f, entry.bytes.data(), st.size);
        // One more read reaches the end, where libzip compares the CRC.
        char extra;
        entry.readOk = got == static_cast<zip_int64_t>(st.size) && zip_fread(f, &extra, 1) == 0;
        zip_fclose(f);
      }
    }
    package.entries.push_back(entry);
  }
  zip_discard(za);
  return package;
}

}  // namespace tabulon::support
