/*
 * Encrypts database pages for storage and decrypts them again, each page on its own. Init comes
 * first: it sets the salt and the key that both directions share. EncryptPage and DecryptPage
 * place or fetch the nonce and tag at the page end and restore page 1's clear header, while Crypt
 * does the cipher call for both.
 */
#include "db/PageCipher.h"

#include <cstring>

namespace {

// The cost of one key derivation (paid once per opened file) against guessing keys.
const ULONGLONG kKdfIterations = 20000;
const char kSQLiteMagic[] = "SQLite format 3";  // 16 bytes with the terminating zero

// Success and informational codes are zero or positive; warnings and errors have the top bit set
// and so are negative.
bool Ok(NTSTATUS Status) { return Status >= 0; }

// Secret bytes on the stack are wiped before the frame goes.
struct TWipe {
  void* P;
  size_t N;
  // A plain memset could be dropped by the compiler, since nothing reads the bytes afterwards.
  ~TWipe() { SecureZeroMemory(P, N); }
};

}  // namespace

bool IsPlainDatabaseHeader(const void* Data, size_t Size) {
  // The size is tested first, so a shorter buffer is never read past its end.
  return Size >= sizeof(kSQLiteMagic) && memcmp(Data, kSQLiteMagic, sizeof(kSQLiteMagic)) == 0;
}

bool RandomBytes(void* Buffer, ULONG Size) {
  return Ok(BCryptGenRandom(nullptr, static_cast<PUCHAR>(Buffer), Size, BCRYPT_USE_SYSTEM_PREFERRED_RNG));
}

bool TPageCipher::Init(const std::string& Password, const BYTE* Salt) {
  memcpy(FSalt, Salt, kSaltBytes);
  BYTE Key[32];
  // Declared after Key, so it is destroyed while Key still exists, on every return below.
  TWipe Wipe{Key, sizeof(Key)};
  {
    NWindows::CCngAlgorithm Hmac;
    if (!Ok(Hmac.Open(BCRYPT_SHA256_ALGORITHM, BCRYPT_ALG_HANDLE_HMAC_FLAG))) return false;
    if (!Ok(BCryptDeriveKeyPBKDF2(Hmac.Get(), reinterpret_cast<PUCHAR>(const_cast<char*>(Password.data())),
                                  static_cast<ULONG>(Password.size()), FSalt, kSaltBytes, kKdfIterations, Key,
                                  sizeof(Key), 0)))
      return false;
  }
  if (!Ok(FAlg.Open(BCRYPT_AES_ALGORITHM))) return false;
  // Set before the key is generated, because a key takes its chaining mode from the algorithm
  // handle.
  if (!Ok(FAlg.SetProperty(BCRYPT_CHAINING_MODE, BCRYPT_CHAIN_MODE_GCM))) return false;
  return Ok(FKey.Generate(FAlg, Key, sizeof(Key)));
}

bool TPageCipher::Crypt(bool Encrypt, uint32_t PageNo, const BYTE* Header, const BYTE* In, BYTE* Out,
                        int PageSize, BYTE* Nonce, BYTE* Tag) {
  // Authenticated data: the page number, and on page 1 the clear header as stored.
  BYTE Aad[4 + kClearHeaderBytes];
  ULONG AadSize = 4;
  // Lowest byte first: page 258 gives 2, 1, 0, 0.
  for (int i = 0; i < 4; ++i) Aad[i] = static_cast<BYTE>(PageNo >> (8 * i));
  int Start = 0;
  if (PageNo == 1) {
    memcpy(Aad + 4, Header, kClearHeaderBytes);
    AadSize += kClearHeaderBytes;
    Start = kClearHeaderBytes;
  }
  BCRYPT_AUTHENTICATED_CIPHER_MODE_INFO Info;
  BCRYPT_INIT_AUTH_MODE_INFO(Info);
  Info.pbNonce = Nonce;
  Info.cbNonce = kNonceBytes;
  Info.pbAuthData = Aad;
  Info.cbAuthData = AadSize;
  Info.pbTag = Tag;
  Info.cbTag = kTagBytes;
  // With 4096-byte pages this is 4068 bytes, or 4044 from offset 24 on page 1.
  ULONG Size = static_cast<ULONG>(PageSize - kReserveBytes - Start), Done = 0;
  PUCHAR Src = const_cast<PUCHAR>(In + Start);
  // Encryption writes Tag; decryption compares against it and fails on a mismatch.
  NTSTATUS Status = Encrypt ? BCryptEncrypt(FKey.Get(), Src, Size, &Info, nullptr, 0, Out + Start, Size, &Done, 0)
                            : BCryptDecrypt(FKey.Get(), Src, Size, &Info, nullptr, 0, Out + Start, Size, &Done, 0);
  return Ok(Status) && Done == Size;
}

bool TPageCipher::EncryptPage(uint32_t PageNo, const BYTE* Plain, BYTE* Stored, int PageSize) {
  // More than 52 bytes, so that page 1 still has something to encrypt.
  if (!FKey || PageSize <= kReserveBytes + kClearHeaderBytes) return false;
  BYTE* Nonce = Stored + PageSize - kReserveBytes;
  // A fresh nonce for every write: GCM breaks down when one repeats under the same key.
  if (!RandomBytes(Nonce, kNonceBytes)) return false;
  if (PageNo == 1) {
    // The clear header must be in Stored before Crypt, which authenticates it from there.
    memcpy(Stored, FSalt, kSaltBytes);
    memcpy(Stored + kSaltBytes, Plain + kSaltBytes, kClearHeaderBytes - kSaltBytes);
  }
  BYTE Tag[kTagBytes];
  if (!Crypt(true, PageNo, Stored, Plain, Stored, PageSize, Nonce, Tag)) return false;
  memcpy(Stored + PageSize - kTagBytes, Tag, kTagBytes);
  return true;
}

bool TPageCipher::DecryptPage(uint32_t PageNo, const BYTE* Stored, BYTE* Plain, int PageSize) {
  bool Good = FKey && PageSize > kReserveBytes + kClearHeaderBytes;
  if (Good) {
    BYTE Nonce[kNonceBytes], Tag[kTagBytes];
    memcpy(Nonce, Stored + PageSize - kReserveBytes, kNonceBytes);
    memcpy(Tag, Stored + PageSize - kTagBytes, kTagBytes);
    Good = Crypt(false, PageNo, Stored, Stored, Plain, PageSize, Nonce, Tag);
  }
  if (!Good) {
    memset(Plain, 0, PageSize);
    return false;
  }
  if (PageNo == 1) {
    // The salt's place gets the magic text back, so SQLite sees an ordinary header.
    memcpy(Plain, kSQLiteMagic, kSaltBytes);
    memcpy(Plain + kSaltBytes, Stored + kSaltBytes, kClearHeaderBytes - kSaltBytes);
  }
  memset(Plain + PageSize - kReserveBytes, 0, kReserveBytes);
  return true;
}
