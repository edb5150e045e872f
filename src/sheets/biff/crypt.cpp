#include "sheets/biff/crypt.h"

#include "sheets/record_bytes.h"
#include "sheets/workbook_error.h"

#include <nettle/arcfour.h>
#include <nettle/md5.h>
#include <nettle/sha1.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <string>

namespace tabulon::sheets {

namespace {

constexpr size_t kBlock = 1024;

std::vector<uint8_t> PasswordBytes(std::u16string_view password) {
  std::vector<uint8_t> out;
  for (char16_t c : password) {
    out.push_back(static_cast<uint8_t>(c & 0xFF));
    out.push_back(static_cast<uint8_t>(c >> 8));
  }
  return out;
}

void PutU32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

// RC4 keyed anew for every 1024-byte block of the stream.
class BlockCipher {
 public:
  virtual ~BlockCipher() = default;
  // Decrypts bytes at stream offsets [offset, offset + length).
  void Apply(uint8_t* data, size_t offset, size_t length) {
    while (length > 0) {
      size_t block = offset / kBlock, inBlock = offset % kBlock;
      if (!keyed_ || block != block_ || inBlock < used_) {
        Key(block);
        block_ = block;
        used_ = 0;
        keyed_ = true;
      }
      while (used_ < inBlock) {
        uint8_t scratch[64];
        size_t n = std::min(sizeof scratch, inBlock - used_);
        std::memset(scratch, 0, n);
        arcfour_crypt(&rc4_, n, scratch, scratch);
        used_ += n;
      }
      size_t n = std::min(length, kBlock - inBlock);
      arcfour_crypt(&rc4_, n, data, data);
      used_ += n;
      data += n;
      offset += n;
      length -= n;
    }
  }
  void Key(size_t block) {
    std::array<uint8_t, 16> key = BlockKey(static_cast<uint32_t>(block));
    arcfour_set_key(&rc4_, key.size(), key.data());
  }

 protected:
  virtual std::array<uint8_t, 16> BlockKey(uint32_t block) const = 0;
  arcfour_ctx rc4_{};

 private:
  bool keyed_ = false;
  size_t block_ = 0, used_ = 0;
};

class Rc4Md5 : public BlockCipher {
 public:
  Rc4Md5(const uint8_t salt[16], std::u16string_view text) {
    std::vector<uint8_t> password = PasswordBytes(text);
    uint8_t h0[MD5_DIGEST_SIZE];
    md5_ctx md5;
    md5_init(&md5);
    md5_update(&md5, password.size(), password.data());
    md5_digest(&md5, sizeof h0, h0);
    md5_init(&md5);
    for (int i = 0; i < 16; ++i) {
      md5_update(&md5, 5, h0);
      md5_update(&md5, 16, salt);
    }
    uint8_t h1[MD5_DIGEST_SIZE];
    md5_digest(&md5, sizeof h1, h1);
    std::memcpy(truncated_, h1, 5);
  }

 protected:
  std::array<uint8_t, 16> BlockKey(uint32_t block) const override {
    uint8_t input[9];
    std::memcpy(input, truncated_, 5);
    PutU32(input + 5, block);
    std::array<uint8_t, 16> key{};
    md5_ctx md5;
    md5_init(&md5);
    md5_update(&md5, sizeof input, input);
    md5_digest(&md5, key.size(), key.data());
    return key;
  }

 private:
  uint8_t truncated_[5];
};

class CryptoApiRc4 : public BlockCipher {
 public:
  CryptoApiRc4(const uint8_t* salt, size_t saltSize, uint32_t keyBits, std::u16string_view text)
      : keyBytes_(keyBits == 0 ? 5 : keyBits / 8) {
    std::vector<uint8_t> password = PasswordBytes(text);
    sha1_ctx sha;
    sha1_init(&sha);
    sha1_update(&sha, saltSize, salt);
    sha1_update(&sha, password.size(), password.data());
    sha1_digest(&sha, sizeof h0_, h0_);
  }

 protected:
  std::array<uint8_t, 16> BlockKey(uint32_t block) const override {
    uint8_t input[SHA1_DIGEST_SIZE + 4];
    std::memcpy(input, h0_, SHA1_DIGEST_SIZE);
    PutU32(input + SHA1_DIGEST_SIZE, block);
    uint8_t h[SHA1_DIGEST_SIZE];
    sha1_ctx sha;
    sha1_init(&sha);
    sha1_update(&sha, sizeof input, input);
    sha1_digest(&sha, sizeof h, h);
    std::array<uint8_t, 16> key{};  // a 40-bit key is padded with zeros to 128 bits
    std::memcpy(key.data(), h, std::min<size_t>(keyBytes_, 16));
    return key;
  }

 private:
  size_t keyBytes_;
  uint8_t h0_[SHA1_DIGEST_SIZE];
};

[[noreturn]] void OtherPassword() { throw WorkbookError(Problem::Password); }

bool Exempt(uint16_t type) {
  switch (type) {
    case 0x0809:  // BOF
    case 0x002F:  // FILEPASS
    case 0x0194:  // USREXCL
    case 0x0195:  // FILELOCK
    case 0x00E1:  // INTERFACEHDR
    case 0x0196:  // RRDINFO
    case 0x0138:  // RRDHEAD
      return true;
    default: return false;
  }
}

}  // namespace

void DecryptBiffStream(std::vector<uint8_t>& stream, size_t filepassPos, std::u16string_view password) {
  const size_t size = stream.size();
  if (filepassPos + 4 > size) CutOff("FILEPASS");
  const uint16_t length = U16(stream.data() + filepassPos + 2);
  if (filepassPos + 4 + length > size) CutOff("FILEPASS");
  const uint8_t* fp = stream.data() + filepassPos + 4;
  if (length < 6 || U16(fp) != 1) OtherPassword();  // XOR obfuscation or unknown
  const uint16_t major = U16(fp + 2), minor = U16(fp + 4);

  std::unique_ptr<BlockCipher> cipher;
  bool sha = false;
  const uint8_t* verifier = nullptr;
  const uint8_t* verifierHash = nullptr;
  size_t hashSize = 16;
  if (major == 1 && minor == 1) {
    if (length < 54) CutOff("FILEPASS");
    cipher = std::make_unique<Rc4Md5>(fp + 6, password);
    verifier = fp + 22;
    verifierHash = fp + 38;
  } else if (major >= 2 && major <= 4 && minor == 2) {
    if (length < 14) CutOff("FILEPASS");
    const uint32_t headerSize = U32(fp + 10);
    if (headerSize < 20 || headerSize > length) Corrupt("FILEPASS");
    const uint8_t* header = fp + 14;
    const uint32_t algorithm = U32(header + 8), hashAlgorithm = U32(header + 12), keyBits = U32(header + 16);
    if ((algorithm != 0 && algorithm != 0x6801) || (hashAlgorithm != 0 && hashAlgorithm != 0x8004) ||
        (keyBits != 0 && (keyBits < 40 || keyBits > 128 || keyBits % 8 != 0)))
      OtherPassword();
    const size_t at = 14 + size_t{headerSize};
    if (at + 4 > length) CutOff("FILEPASS");
    const uint32_t saltSize = U32(fp + at);
    if (saltSize != 16 || at + 4 + 16 + 16 + 4 + 20 > length) Corrupt("FILEPASS");
    cipher = std::make_unique<CryptoApiRc4>(fp + at + 4, saltSize, keyBits, password);
    verifier = fp + at + 20;
    hashSize = U32(fp + at + 36);
    if (hashSize != 20) Corrupt("FILEPASS");
    verifierHash = fp + at + 40;
    sha = true;
  } else {
    OtherPassword();
  }

  // The verifier, decrypted with the key of block 0, must hash to its hash.
  uint8_t check[16 + 20];
  std::memcpy(check, verifier, 16);
  std::memcpy(check + 16, verifierHash, hashSize);
  cipher->Apply(check, 0, 16 + hashSize);
  uint8_t digest[20];
  if (sha) {
    sha1_ctx h;
    sha1_init(&h);
    sha1_update(&h, 16, check);
    sha1_digest(&h, 20, digest);
  } else {
    md5_ctx h;
    md5_init(&h);
    md5_update(&h, 16, check);
    md5_digest(&h, 16, digest);
  }
  if (std::memcmp(digest, check + 16, hashSize) != 0) OtherPassword();

  // Every record after FILEPASS is encrypted in place, its header excepted,
  // and so is BOUNDSHEET past its stream position field.
  size_t pos = filepassPos + 4 + length;
  while (pos + 4 <= size) {
    const uint16_t type = U16(stream.data() + pos);
    const size_t len = U16(stream.data() + pos + 2);
    const size_t data = pos + 4;
    const size_t avail = std::min(len, size - data);
    if (!Exempt(type)) {
      size_t skip = type == 0x0085 ? std::min<size_t>(4, avail) : 0;
      cipher->Apply(stream.data() + data + skip, data + skip, avail - skip);
    }
    pos = data + len;
  }
}

}  // namespace tabulon::sheets
