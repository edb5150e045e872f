// FILEPASS of a BIFF8 workbook: RC4 (MD5) and CryptoAPI RC4 (SHA-1)
// decryption with Excel's built-in password "VelvetSweatshop", which Excel
// uses for workbooks that only protect their structure.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace tabulon::sheets {

// Decrypts `stream` (a whole Workbook stream) in place from the FILEPASS
// record at `filepassPos` on. Throws WorkbookError(Password) when the
// workbook uses another password or another kind of encryption.
void DecryptBiffStream(std::vector<uint8_t>& stream, size_t filepassPos);

}  // namespace tabulon::sheets
