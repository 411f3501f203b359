#pragma once
// MD5 (RFC 1321) of buffers and files; the text form is 32 upper-case hexadecimal
// digits, the form the signature database stores. Our own lean implementation: under
// Wine and on Windows it hashes faster than going through CNG per buffer.
#include <cstddef>
#include <cstdint>
#include <string>

class TMd5 {
public:
  TMd5() { Reset(); }
  void Reset();
  void Update(const void* Data, size_t Size);
  // Finishes the digest into 16 bytes; Reset before reusing the object.
  void Final(uint8_t Digest[16]);
  // Finishes the digest as 32 upper-case hexadecimal digits.
  std::wstring FinalHex();

private:
  void Transform(const uint8_t* Block, size_t Blocks);

  uint32_t FState[4];
  uint64_t FLength;
  uint8_t FBuffer[64];
  size_t FBuffered;
};

std::wstring MD5DigestToHex(const uint8_t Digest[16]);
// Always true.
bool MD5OfBuffer(const void* Buffer, size_t Size, std::wstring& Hex);
