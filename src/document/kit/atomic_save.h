// Writing a finished file in one piece: the bytes go to a temporary file in
// the target folder, which then replaces the target. A failure on the way
// leaves neither a half-written file nor a damaged older one.
#pragma once

#include "document/kit/byte_writer.h"

#include <QByteArray>
#include <QString>

#include <cstdio>
#include <functional>
#include <memory>

namespace tabulon::document {

// A file being written in one piece, for a writer that makes it bit by bit:
// the temporary file beside the target is opened at once (failing as
// SaveFileAtomically does), written through stream(), and takes the
// target's place at Commit. Dropped without a commit, it is removed and the
// target stays as it was.
class AtomicFile final : public ByteDrain {
 public:
  explicit AtomicFile(const QString& path);
  ~AtomicFile();
  AtomicFile(const AtomicFile&) = delete;
  AtomicFile& operator=(const AtomicFile&) = delete;

  const QString& path() const;
  // A stream open for writing and seeking, unbuffered: its bytes go to the
  // file on a thread of its own while more are made, and the disk starts
  // writing them back as the file grows.
  FILE* stream();
  // Bytes written through stream(); a failure is kept for Commit, which
  // reports it.
  void Take(const char* data, size_t size) override;
  // Writes what is left and replaces the target. A non-empty `reason` (the
  // writer's own failure), a failed write or a failed replacement fails
  // with the path and the reason, and the target stays as it was.
  void Commit(const QString& reason = {});

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// Where a document made whole in memory goes: into `out` when there is one,
// else into a file opened beside `path` at once (failing as
// SaveFileAtomically does), which takes the target's place at Put.
class WholeDocumentTarget {
 public:
  WholeDocumentTarget(QByteArray* out, const QString& path);
  void Put(const QByteArray& bytes);

 private:
  QByteArray* out_;
  std::unique_ptr<AtomicFile> file_;
};

// Raises Fault (err::PathNotFound, err::PermissionDenied or
// err::PathFileAccess) with a Russian description naming the path and the
// reason.
void SaveFileAtomically(const QString& path, const QByteArray& bytes);

// The same with the bytes written by `write` into the temporary file, given
// as a stream open for writing and seeking; `write` returns an empty string,
// or the reason its writing failed. An exception from `write` also leaves the
// target as it was. The file is written on a thread of its own while it is
// made, and the disk starts writing it back as it grows, so that little is
// left unwritten when it takes the target's place.
void SaveFileAtomically(const QString& path, const std::function<QString(FILE* out)>& write);

}  // namespace tabulon::document
