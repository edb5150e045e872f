// FILEPASS of a BIFF8 workbook: RC4 (MD5) and CryptoAPI RC4 (SHA-1)
// decryption with Excel's built-in password "VelvetSweatshop", which Excel
// uses for workbooks that only protect their structure.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace tabulon::sheets {

// Decrypts `stream` (a whole Workbook stream) in place from the FILEPASS
// record at `filepassPos` on. Throws WorkbookError(Password) when the
// workbook uses another password or another kind of encryption. (Only the
// built-in password is ever used to open a workbook; tests also try others.)
inline constexpr std::u16string_view kDefaultPassword = u"VelvetSweatshop";
void DecryptBiffStream(std::vector<uint8_t>& stream, size_t filepassPos,
                       std::u16string_view password = kDefaultPassword);

}  // namespace tabulon::sheets
