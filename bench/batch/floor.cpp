/* The yardstick for the batch command's speed: a program that does only what
 * converting column A of an .xlsx cannot avoid, with nothing of the
 * program's own. It reads the whole file, finds the first worksheet part in
 * the zip's central directory, inflates it with ISA-L, finds each <v> of
 * column A, parses the number and writes it again in 15 significant digits,
 * writes every value as UTF-16 text with a cell mark (and a row mark after
 * every COLUMNS values), pads the file to SIZE bytes when asked (so that it
 * writes as much as the real document does) and syncs it to disk.
 *
 * usage: floor WORKBOOK.xlsx OUT [COLUMNS [SIZE]]
 *
 * The numbers go through the standard library's fastest conversions
 * (std::from_chars, std::to_chars in general form). It trusts its input (a workbook made by bench/window/make_values.py): no
 * checks beyond what keeps it from reading out of bounds.
 */
#include <isa-l/igzip_lib.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

static uint32_t U16(const unsigned char* p) { return (uint32_t)p[0] | (uint32_t)p[1] << 8; }
static uint32_t U32(const unsigned char* p) { return U16(p) | U16(p + 2) << 16; }

static void Die(const char* what) {
  perror(what);
  exit(1);
}

/* The output goes to the file through one small buffer. */
enum { kOutBuffer = 1 << 20 };
static unsigned char out[kOutBuffer];
static size_t outSize;
static size_t written;
static int outFd = -1;

static void Flush() {
  for (size_t put = 0; put < outSize;) {
    const ssize_t w = write(outFd, out + put, outSize - put);
    if (w <= 0) Die("write");
    put += static_cast<size_t>(w);
  }
  written += outSize;
  outSize = 0;
}

static void Reserve(size_t more) {
  if (outSize + more > kOutBuffer) Flush();
}

static void PutUnit(uint16_t u) {
  out[outSize++] = (unsigned char)u;
  out[outSize++] = (unsigned char)(u >> 8);
}

static long columns = 20;
static long inRow;

static void WriteValue(const char* text, size_t n) {
  char digits[40];
  double value = 0;
  std::from_chars(text, text + n, value);
  const int len = static_cast<int>(std::to_chars(digits, digits + sizeof digits, value, std::chars_format::general, 15).ptr - digits);
  Reserve((size_t)len * 2 + 4);
  for (int i = 0; i < len; ++i) PutUnit((uint16_t)(unsigned char)digits[i]);
  PutUnit(0x0007); /* cell mark */
  if (++inRow == columns) {
    PutUnit(0x0007); /* row mark */
    inRow = 0;
  }
}

int main(int argc, char** argv) {
  if (argc < 3) {
    fprintf(stderr, "usage: floor WORKBOOK.xlsx OUT [COLUMNS [SIZE]]\n");
    return 2;
  }
  if (argc > 3) columns = atol(argv[3]);
  const size_t padTo = argc > 4 ? (size_t)atoll(argv[4]) : 0;

  const int fd = open(argv[1], O_RDONLY);
  if (fd < 0) Die(argv[1]);
  struct stat st;
  if (fstat(fd, &st) != 0) Die("fstat");
  const size_t size = (size_t)st.st_size;
  unsigned char* file = static_cast<unsigned char*>(malloc(size));
  if (!file) Die("malloc");
  for (size_t got = 0; got < size;) {
    const ssize_t r = read(fd, file + got, size - got);
    if (r <= 0) Die("read");
    got += (size_t)r;
  }
  close(fd);

  /* End of central directory, then the entry of the first worksheet. */
  size_t eocd = size >= 22 ? size - 22 : 0;
  while (eocd > 0 && U32(file + eocd) != 0x06054b50) --eocd;
  size_t entry = U32(file + eocd + 16);
  const unsigned count = U16(file + eocd + 10);
  size_t dataAt = 0, compressed = 0;
  for (unsigned i = 0; i < count && entry + 46 <= size; ++i) {
    const unsigned nameLength = U16(file + entry + 28);
    const char* name = reinterpret_cast<const char*>(file) + entry + 46;
    if (nameLength == 24 && memcmp(name, "xl/worksheets/sheet1.xml", 24) == 0) {
      const size_t local = U32(file + entry + 42);
      compressed = U32(file + entry + 20);
      dataAt = local + 30 + U16(file + local + 26) + U16(file + local + 28);
      break;
    }
    entry += 46 + nameLength + U16(file + entry + 30) + U16(file + entry + 32);
  }
  if (compressed == 0 || dataAt + compressed > size) {
    fprintf(stderr, "floor: no xl/worksheets/sheet1.xml\n");
    return 1;
  }

  /* Inflate in chunks; a <v>…</v> cut by a chunk's end is carried over. */
  enum { kChunk = 1 << 20 };
  unsigned char* chunk = static_cast<unsigned char*>(malloc(kChunk + 64));
  if (!chunk) Die("malloc");
  struct inflate_state state;
  isal_inflate_init(&state);
  state.next_in = file + dataAt;
  state.avail_in = static_cast<uint32_t>(compressed);
  size_t carry = 0;
  outFd = open(argv[2], O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (outFd < 0) Die(argv[2]);
  for (;;) {
    state.next_out = chunk + carry;
    state.avail_out = kChunk;
    if (isal_inflate(&state) != ISAL_DECOMP_OK) {
      fprintf(stderr, "floor: inflate failed\n");
      return 1;
    }
    const size_t have = carry + (kChunk - state.avail_out);
    size_t at = 0, keep = have;
    for (;;) {
      const unsigned char* v = static_cast<const unsigned char*>(memmem(chunk + at, have - at, "<v>", 3));
      if (!v) {
        keep = have >= 2 ? have - 2 : 0; /* a "<v" may be cut */
        break;
      }
      const size_t start = (size_t)(v - chunk) + 3;
      const unsigned char* end = static_cast<const unsigned char*>(memchr(chunk + start, '<', have - start));
      if (!end) {
        keep = (size_t)(v - chunk);
        break;
      }
      WriteValue(reinterpret_cast<const char*>(chunk) + start, (size_t)(end - chunk) - start);
      at = (size_t)(end - chunk);
    }
    carry = have - keep;
    memmove(chunk, chunk + keep, carry);
    if (state.block_state == ISAL_BLOCK_FINISH || (state.avail_in == 0 && state.avail_out != 0)) break;
  }

  while (written + outSize < padTo) {
    if (outSize == kOutBuffer) Flush();
    const size_t n = std::min<size_t>(padTo - written - outSize, kOutBuffer - outSize);
    memset(out + outSize, 0, n);
    outSize += n;
  }
  Flush();
  if (fsync(outFd) != 0) Die("fsync");
  close(outFd);
  printf("%zu bytes\n", written);
  return 0;
}
