// The desktop's clipboard: the table as RTF (text/rtf and text/richtext,
// the names LibreOffice looks for), HTML and plain text.
#pragma once

#include "conversion/document_builder.h"

namespace tabulon {

class SystemClipboard : public Clipboard {
 public:
  void SetTable(const ClipboardPayload& payload) override;
};

}  // namespace tabulon
