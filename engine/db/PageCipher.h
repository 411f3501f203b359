#pragma once
// Authenticated encryption of database pages: AES-256-GCM through CNG, the page key
// derived from the database key with PBKDF2-HMAC-SHA256 and the file's own salt.
//
// Stored page layout (SQLite keeps kReserveBytes unused at the end of every page):
//   [0, PageSize - kReserveBytes)   ciphertext of the same bytes of the plain page,
//                                   except on page 1: bytes [0, kClearHeaderBytes)
//                                   hold the salt (in place of SQLite's magic text)
//                                   and the page size, versions and reserve count in
//                                   clear, so a file can be opened before decryption
//   then a random 12-byte nonce and the 16-byte tag.
// The page number (and on page 1 the clear header) is authenticated with the page,
// so pages cannot be swapped or their clear header altered unnoticed.
#include <windows.h>

#include <cstdint>
#include <string>

#include "win/CngAlgorithm.h"
#include "win/CngKey.h"

class TPageCipher {
public:
  static const int kSaltBytes = 16;
  static const int kClearHeaderBytes = 24;
  static const int kNonceBytes = 12;
  static const int kTagBytes = 16;
  static const int kReserveBytes = kNonceBytes + kTagBytes;

  // Derives the page key from Password and Salt; False when CNG refuses.
  bool Init(const std::string& Password, const BYTE* Salt);

  // Plain -> Stored (both PageSize bytes). Page 1 must carry the reserve count.
  bool EncryptPage(uint32_t PageNo, const BYTE* Plain, BYTE* Stored, int PageSize);
  // Stored -> Plain; False when the page does not authenticate (wrong key, altered
  // or foreign data). Plain is then zeroed, never half-decrypted.
  bool DecryptPage(uint32_t PageNo, const BYTE* Stored, BYTE* Plain, int PageSize);

  const BYTE* Salt() const { return FSalt; }

private:
  bool Crypt(bool Encrypt, uint32_t PageNo, const BYTE* Header, const BYTE* In, BYTE* Out, int PageSize,
             BYTE* Nonce, BYTE* Tag);

  NWindows::CCngAlgorithm FAlg;
  NWindows::CCngKey FKey;
  BYTE FSalt[kSaltBytes] = {};
};

// SQLite's magic text at the start of every plain database file.
bool IsPlainDatabaseHeader(const void* Data, size_t Size);
// Cryptographically random bytes from the system generator.
bool RandomBytes(void* Buffer, ULONG Size);
