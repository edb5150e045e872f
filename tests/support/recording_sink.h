// A message sink that keeps every message, for tests.
#pragma once

#include "common/fault.h"

#include <QString>
#include <QStringList>

namespace tabulon::support {

class RecordingSink : public common::MessageSink {
 public:
  void Show(const QString& text) override { messages.push_back(text); }
  QStringList messages;
};

}  // namespace tabulon::support
