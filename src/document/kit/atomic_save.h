// Writing a finished file in one piece: the bytes go to a temporary file in
// the target folder, which then replaces the target. A failure on the way
// leaves neither a half-written file nor a damaged older one.
#pragma once

#include <QByteArray>
#include <QString>

#include <cstdio>
#include <functional>

namespace tabulon::document {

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
