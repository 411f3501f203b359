/*
 * Computes MD5 digests piece by piece and writes them as bytes or as text. Update sends whole
 * 64-byte blocks straight from the caller's memory to Transform and keeps only an incomplete tail
 * in FBuffer, so the data may arrive in pieces of any size. Final pads through Update itself, then
 * reads the digest out of FState. That leaves the object used up: Reset must come before the next
 * message.
 */
#include "areas/Md5.h"

#include <cstring>

namespace {

// C must stay within 1 to 31, since a shift of a 32-bit value by 32 is undefined; the steps below
// use 4 to 23.
inline uint32_t Rotl(uint32_t X, int C) { return (X << C) | (X >> (32 - C)); }

inline uint32_t Load32(const uint8_t* P) {
  uint32_t V;
  // A copy, not a pointer cast, because P may point anywhere in the caller's data and need not be
  // aligned.
  memcpy(&V, P, 4);  // x86 and x64 are little-endian, as MD5's words are
  return V;
}

// Picks the bits of y where x is 1 and those of z where x is 0, with one operation fewer than the
// textbook form.
#define MD5_F(x, y, z) ((z) ^ ((x) & ((y) ^ (z))))
// The two masked halves never have a bit in common, so adding them gives the same result as OR.
#define MD5_G(x, y, z) (((x) & (z)) + ((y) & ~(z)))
#define MD5_H(x, y, z) ((x) ^ (y) ^ (z))
#define MD5_I(x, y, z) ((y) ^ ((x) | ~(z)))
// Expands to four statements and uses its arguments more than once, so it can't be the body of an
// unbraced if or take arguments with side effects.
#define MD5_STEP(f, a, b, c, d, x, t, s) \
  (a) += (x) + (t);                      \
  (a) += f((b), (c), (d));               \
  (a) = Rotl((a), (s));                  \
  (a) += (b)

}  // namespace

void TMd5::Reset() {
  FState[0] = 0x67452301;
  FState[1] = 0xefcdab89;
  FState[2] = 0x98badcfe;
  FState[3] = 0x10325476;
  FLength = 0;
  // The old bytes in FBuffer can stay: only the first FBuffered of them are ever used.
  FBuffered = 0;
}

// Works on local copies of the state across all Blocks and stores them once at the end. P must
// have Blocks * 64 readable bytes.
void TMd5::Transform(const uint8_t* P, size_t Blocks) {
  uint32_t a = FState[0], b = FState[1], c = FState[2], d = FState[3];
  for (; Blocks; --Blocks, P += 64) {
    const uint32_t X0 = Load32(P), X1 = Load32(P + 4), X2 = Load32(P + 8), X3 = Load32(P + 12),
                   X4 = Load32(P + 16), X5 = Load32(P + 20), X6 = Load32(P + 24), X7 = Load32(P + 28),
                   X8 = Load32(P + 32), X9 = Load32(P + 36), X10 = Load32(P + 40), X11 = Load32(P + 44),
                   X12 = Load32(P + 48), X13 = Load32(P + 52), X14 = Load32(P + 56), X15 = Load32(P + 60);
    const uint32_t sa = a, sb = b, sc = c, sd = d;

    // The variables change places from step to step instead of their values being moved: the one
    // just computed is the next step's b.
    MD5_STEP(MD5_F, a, b, c, d, X0, 0xd76aa478, 7);
    MD5_STEP(MD5_F, d, a, b, c, X1, 0xe8c7b756, 12);
    MD5_STEP(MD5_F, c, d, a, b, X2, 0x242070db, 17);
    MD5_STEP(MD5_F, b, c, d, a, X3, 0xc1bdceee, 22);
    MD5_STEP(MD5_F, a, b, c, d, X4, 0xf57c0faf, 7);
    MD5_STEP(MD5_F, d, a, b, c, X5, 0x4787c62a, 12);
    MD5_STEP(MD5_F, c, d, a, b, X6, 0xa8304613, 17);
    MD5_STEP(MD5_F, b, c, d, a, X7, 0xfd469501, 22);
    MD5_STEP(MD5_F, a, b, c, d, X8, 0x698098d8, 7);
    MD5_STEP(MD5_F, d, a, b, c, X9, 0x8b44f7af, 12);
    MD5_STEP(MD5_F, c, d, a, b, X10, 0xffff5bb1, 17);
    MD5_STEP(MD5_F, b, c, d, a, X11, 0x895cd7be, 22);
    MD5_STEP(MD5_F, a, b, c, d, X12, 0x6b901122, 7);
    MD5_STEP(MD5_F, d, a, b, c, X13, 0xfd987193, 12);
    MD5_STEP(MD5_F, c, d, a, b, X14, 0xa679438e, 17);
    MD5_STEP(MD5_F, b, c, d, a, X15, 0x49b40821, 22);

    // Each later round takes the words in another order: here the index grows by 5 modulo 16 (1,
    // 6, 11, 0), then by 3 from 5, then by 7 from 0.
    MD5_STEP(MD5_G, a, b, c, d, X1, 0xf61e2562, 5);
    MD5_STEP(MD5_G, d, a, b, c, X6, 0xc040b340, 9);
    MD5_STEP(MD5_G, c, d, a, b, X11, 0x265e5a51, 14);
    MD5_STEP(MD5_G, b, c, d, a, X0, 0xe9b6c7aa, 20);
    MD5_STEP(MD5_G, a, b, c, d, X5, 0xd62f105d, 5);
    MD5_STEP(MD5_G, d, a, b, c, X10, 0x02441453, 9);
    MD5_STEP(MD5_G, c, d, a, b, X15, 0xd8a1e681, 14);
    MD5_STEP(MD5_G, b, c, d, a, X4, 0xe7d3fbc8, 20);
    MD5_STEP(MD5_G, a, b, c, d, X9, 0x21e1cde6, 5);
    MD5_STEP(MD5_G, d, a, b, c, X14, 0xc33707d6, 9);
    MD5_STEP(MD5_G, c, d, a, b, X3, 0xf4d50d87, 14);
    MD5_STEP(MD5_G, b, c, d, a, X8, 0x455a14ed, 20);
    MD5_STEP(MD5_G, a, b, c, d, X13, 0xa9e3e905, 5);
    MD5_STEP(MD5_G, d, a, b, c, X2, 0xfcefa3f8, 9);
    MD5_STEP(MD5_G, c, d, a, b, X7, 0x676f02d9, 14);
    MD5_STEP(MD5_G, b, c, d, a, X12, 0x8d2a4c8a, 20);

    MD5_STEP(MD5_H, a, b, c, d, X5, 0xfffa3942, 4);
    MD5_STEP(MD5_H, d, a, b, c, X8, 0x8771f681, 11);
    MD5_STEP(MD5_H, c, d, a, b, X11, 0x6d9d6122, 16);
    MD5_STEP(MD5_H, b, c, d, a, X14, 0xfde5380c, 23);
    MD5_STEP(MD5_H, a, b, c, d, X1, 0xa4beea44, 4);
    MD5_STEP(MD5_H, d, a, b, c, X4, 0x4bdecfa9, 11);
    MD5_STEP(MD5_H, c, d, a, b, X7, 0xf6bb4b60, 16);
    MD5_STEP(MD5_H, b, c, d, a, X10, 0xbebfbc70, 23);
    MD5_STEP(MD5_H, a, b, c, d, X13, 0x289b7ec6, 4);
    MD5_STEP(MD5_H, d, a, b, c, X0, 0xeaa127fa, 11);
    MD5_STEP(MD5_H, c, d, a, b, X3, 0xd4ef3085, 16);
    MD5_STEP(MD5_H, b, c, d, a, X6, 0x04881d05, 23);
    MD5_STEP(MD5_H, a, b, c, d, X9, 0xd9d4d039, 4);
    MD5_STEP(MD5_H, d, a, b, c, X12, 0xe6db99e5, 11);
    MD5_STEP(MD5_H, c, d, a, b, X15, 0x1fa27cf8, 16);
    MD5_STEP(MD5_H, b, c, d, a, X2, 0xc4ac5665, 23);

    MD5_STEP(MD5_I, a, b, c, d, X0, 0xf4292244, 6);
    MD5_STEP(MD5_I, d, a, b, c, X7, 0x432aff97, 10);
    MD5_STEP(MD5_I, c, d, a, b, X14, 0xab9423a7, 15);
    MD5_STEP(MD5_I, b, c, d, a, X5, 0xfc93a039, 21);
    MD5_STEP(MD5_I, a, b, c, d, X12, 0x655b59c3, 6);
    MD5_STEP(MD5_I, d, a, b, c, X3, 0x8f0ccc92, 10);
    MD5_STEP(MD5_I, c, d, a, b, X10, 0xffeff47d, 15);
    MD5_STEP(MD5_I, b, c, d, a, X1, 0x85845dd1, 21);
    MD5_STEP(MD5_I, a, b, c, d, X8, 0x6fa87e4f, 6);
    MD5_STEP(MD5_I, d, a, b, c, X15, 0xfe2ce6e0, 10);
    MD5_STEP(MD5_I, c, d, a, b, X6, 0xa3014314, 15);
    MD5_STEP(MD5_I, b, c, d, a, X13, 0x4e0811a1, 21);
    MD5_STEP(MD5_I, a, b, c, d, X4, 0xf7537e82, 6);
    MD5_STEP(MD5_I, d, a, b, c, X11, 0xbd3af235, 10);
    MD5_STEP(MD5_I, c, d, a, b, X2, 0x2ad7d2bb, 15);
    MD5_STEP(MD5_I, b, c, d, a, X9, 0xeb86d391, 21);

    a += sa;
    b += sb;
    c += sc;
    d += sd;
  }
  FState[0] = a;
  FState[1] = b;
  FState[2] = c;
  FState[3] = d;
}

void TMd5::Update(const void* Data, size_t Size) {
  const uint8_t* P = static_cast<const uint8_t*>(Data);
  FLength += Size;
  // Between calls FBuffered is 0 to 63. A started block has to be filled first, or the bytes would
  // be hashed out of order.
  if (FBuffered) {
    const size_t Take = Size < 64 - FBuffered ? Size : 64 - FBuffered;
    memcpy(FBuffer + FBuffered, P, Take);
    FBuffered += Take;
    P += Take;
    Size -= Take;
    if (FBuffered < 64) return;
    Transform(FBuffer, 1);
    FBuffered = 0;
  }
  if (Size >= 64) {
    Transform(P, Size / 64);
    // With 200 bytes left, three blocks are hashed, P moves on by 192 and 8 bytes go to the
    // buffer.
    P += Size & ~static_cast<size_t>(63);
    Size &= 63;
  }
  if (Size) {
    memcpy(FBuffer, P, Size);
    FBuffered = Size;
  }
}

void TMd5::Final(uint8_t Digest[16]) {
  // Taken before the padding, because Update adds the padding to FLength as well.
  const uint64_t Bits = FLength * 8;
  static const uint8_t Padding[64] = {0x80};
  // Fills up to 56 bytes modulo 64, leaving 8 for the length. With 3 bytes buffered it is 53; with
  // 60 it is 60, running into a second block. The most is 64, at 56 buffered, which is the size of
  // Padding.
  const size_t PadSize = FBuffered < 56 ? 56 - FBuffered : 120 - FBuffered;
  Update(Padding, PadSize);
  uint8_t LengthBytes[8];
  for (int i = 0; i < 8; ++i) LengthBytes[i] = static_cast<uint8_t>(Bits >> (8 * i));
  // These 8 bytes complete the last block, so FState is final only after this call.
  Update(LengthBytes, 8);
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) Digest[i * 4 + j] = static_cast<uint8_t>(FState[i] >> (8 * j));
}

std::wstring TMd5::FinalHex() {
  uint8_t Digest[16];
  Final(Digest);
  return MD5DigestToHex(Digest);
}

std::wstring MD5DigestToHex(const uint8_t Digest[16]) {
  static const wchar_t Digits[] = L"0123456789ABCDEF";
  std::wstring Hex(32, L'0');
  for (int i = 0; i < 16; ++i) {
    // High half first, so the byte 0xAF becomes "AF".
    Hex[i * 2] = Digits[Digest[i] >> 4];
    Hex[i * 2 + 1] = Digits[Digest[i] & 15];
  }
  return Hex;
}

bool MD5OfBuffer(const void* Buffer, size_t Size, std::wstring& Hex) {
  TMd5 Md5;
  Md5.Update(Buffer, Size);
  Hex = Md5.FinalHex();
  return true;
}
