// A message sink that keeps every message, in order, for the tests to read.
#pragma once

#include "common/fault.h"

#include <QString>
#include <QStringList>

namespace tabulon::testing {

class RecordingSink final : public MessageSink {
 public:
  void Show(const QString& text) override { messages.append(text); }
  QStringList messages;
};

}  // namespace tabulon::testing

#include <ostream>

// Readable QStrings in test failures.
inline void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }
