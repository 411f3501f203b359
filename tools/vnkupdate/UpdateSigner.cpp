/*
 * Makes, stores and uses the RSA key that signs update information, through CNG. Private keys
 * travel as one blob type in both directions, so an exported key can be imported again. The public
 * key takes a longer way: CNG blob, CryptoAPI blob, DER, then Base64 on one line. Failures come
 * back as false or as an empty text.
 */
#include "UpdateSigner.h"

#include <windows.h>
#include <wincrypt.h>

#include <memory>
#include <vector>

#include "app/update/UpdateAuthenticity.h"

namespace {

const ULONG kKeyBits = 2048;

struct TLocalFree {
  void operator()(void* P) const { LocalFree(P); }
};

// Asks CNG for the size first, then exports into a buffer of that size. Blob may hold zero bytes
// after a failed second call, so only the result tells whether it is usable.
bool ExportBlob(const NWindows::CCngKey& Key, const wchar_t* Type, std::string& Blob) {
  ULONG Size = 0;
  if (!BCRYPT_SUCCESS(BCryptExportKey(Key.Get(), nullptr, Type, nullptr, 0, &Size, 0))) return false;
  Blob.assign(Size, '\0');
  return BCRYPT_SUCCESS(
      BCryptExportKey(Key.Get(), nullptr, Type, reinterpret_cast<PUCHAR>(&Blob[0]), Size, &Size, 0));
}

bool Encode(LPCSTR Type, const void* Value, std::vector<BYTE>& Der) {
  BYTE* Out = nullptr;
  DWORD Size = 0;
  if (!CryptEncodeObjectEx(X509_ASN_ENCODING, Type, Value, CRYPT_ENCODE_ALLOC_FLAG, nullptr, &Out, &Size))
    return false;
  // CRYPT_ENCODE_ALLOC_FLAG makes crypt32 allocate the buffer, which must be released with
  // LocalFree; the owner does so even if the copy below throws.
  std::unique_ptr<BYTE, TLocalFree> Owned(Out);
  Der.assign(Out, Out + Size);
  return true;
}

}  // namespace

bool GenerateSigningKey(NWindows::CCngKey& Key) {
  NWindows::CCngAlgorithm Rsa;
  return BCRYPT_SUCCESS(Rsa.Open(BCRYPT_RSA_ALGORITHM)) && BCRYPT_SUCCESS(Key.GeneratePair(Rsa, kKeyBits));
}

bool ExportPrivateKey(const NWindows::CCngKey& Key, std::string& Blob) {
  return ExportBlob(Key, BCRYPT_RSAFULLPRIVATE_BLOB, Blob);
}

bool ImportPrivateKey(const std::string& Blob, NWindows::CCngKey& Key) {
  NWindows::CCngAlgorithm Rsa;
  return BCRYPT_SUCCESS(Rsa.Open(BCRYPT_RSA_ALGORITHM)) &&
         BCRYPT_SUCCESS(Key.ImportPair(Rsa, BCRYPT_RSAFULLPRIVATE_BLOB, reinterpret_cast<const BYTE*>(Blob.data()),
                                       static_cast<ULONG>(Blob.size())));
}

std::wstring PublicKeyText(const NWindows::CCngKey& Key) {
  // CNG's public blob (big-endian numbers) as the old CryptoAPI public key blob
  // (little-endian), which crypt32 encodes as an RSAPublicKey.
  std::string Blob;
  if (!ExportBlob(Key, BCRYPT_RSAPUBLIC_BLOB, Blob) || Blob.size() < sizeof(BCRYPT_RSAKEY_BLOB)) return L"";
  const auto* Header = reinterpret_cast<const BCRYPT_RSAKEY_BLOB*>(Blob.data());
  // The exponent has to fit the 32-bit pubexp, and both numbers must lie inside the blob before
  // they are read.
  if (Header->cbPublicExp > 4 || Blob.size() < sizeof(*Header) + Header->cbPublicExp + Header->cbModulus) return L"";
  const BYTE* Exponent = reinterpret_cast<const BYTE*>(Blob.data()) + sizeof(*Header);
  const BYTE* Modulus = Exponent + Header->cbPublicExp;
  std::vector<BYTE> Legacy(sizeof(BLOBHEADER) + sizeof(RSAPUBKEY) + Header->cbModulus);
  auto* LegacyHeader = reinterpret_cast<BLOBHEADER*>(Legacy.data());
  LegacyHeader->bType = PUBLICKEYBLOB;
  LegacyHeader->bVersion = CUR_BLOB_VERSION;
  LegacyHeader->aiKeyAlg = CALG_RSA_KEYX;
  auto* RsaKey = reinterpret_cast<RSAPUBKEY*>(Legacy.data() + sizeof(BLOBHEADER));
  RsaKey->magic = 0x31415352;  // "RSA1"
  RsaKey->bitlen = Header->BitLength;
  RsaKey->pubexp = 0;
  // Big-endian bytes are shifted in from the top: 01 00 01 gives 1, then 256, then 65537.
  for (ULONG i = 0; i < Header->cbPublicExp; ++i) RsaKey->pubexp = (RsaKey->pubexp << 8) | Exponent[i];
  BYTE* LegacyModulus = Legacy.data() + sizeof(BLOBHEADER) + sizeof(RSAPUBKEY);
  // Byte order is reversed: the last byte of CNG's modulus becomes the first one here.
  for (ULONG i = 0; i < Header->cbModulus; ++i) LegacyModulus[i] = Modulus[Header->cbModulus - 1 - i];

  std::vector<BYTE> RsaPublicKey, Info;
  if (!Encode(RSA_CSP_PUBLICKEYBLOB, Legacy.data(), RsaPublicKey)) return L"";
  static BYTE NullParameters[] = {0x05, 0x00};
  CERT_PUBLIC_KEY_INFO KeyInfo = {};
  KeyInfo.Algorithm.pszObjId = const_cast<LPSTR>(szOID_RSA_RSA);
  KeyInfo.Algorithm.Parameters = {sizeof(NullParameters), NullParameters};
  // The encoded RSAPublicKey becomes the bit string of the SubjectPublicKeyInfo; the final 0 says
  // that no bits of its last byte are unused.
  KeyInfo.PublicKey = {static_cast<DWORD>(RsaPublicKey.size()), RsaPublicKey.data(), 0};
  if (!Encode(X509_PUBLIC_KEY_INFO, &KeyInfo, Info)) return L"";

  DWORD Chars = 0;
  const DWORD Flags = CRYPT_STRING_BASE64 | CRYPT_STRING_NOCRLF;
  if (!CryptBinaryToStringW(Info.data(), static_cast<DWORD>(Info.size()), Flags, nullptr, &Chars)) return L"";
  std::wstring Text(Chars, L'\0');
  if (!CryptBinaryToStringW(Info.data(), static_cast<DWORD>(Info.size()), Flags, &Text[0], &Chars)) return L"";
  // The first call counted the terminating null, the second returns the length without it, so this
  // cuts the text to its characters.
  Text.resize(Chars);
  // One line for an INI value, whatever line breaks the system puts in.
  std::wstring Line;
  for (wchar_t C : Text)
    if (C != L'\r' && C != L'\n' && C != L'\0') Line += C;
  return Line;
}

bool SignData(const NWindows::CCngKey& Key, const std::string& Data, std::string& Signature) {
  std::string Digest = Sha256(Data);
  if (Digest.empty()) return false;
  // The padding names the hash that made the digest; it must change together with the Sha256 call
  // above.
  BCRYPT_PKCS1_PADDING_INFO Padding = {BCRYPT_SHA256_ALGORITHM};
  ULONG Size = 0;
  // Without an output buffer this call only reports the signature's size, 256 bytes for a 2048-bit
  // key.
  if (!BCRYPT_SUCCESS(BCryptSignHash(Key.Get(), &Padding, reinterpret_cast<PUCHAR>(&Digest[0]),
                                     static_cast<ULONG>(Digest.size()), nullptr, 0, &Size, BCRYPT_PAD_PKCS1)))
    return false;
  Signature.assign(Size, '\0');
  // The comma expression trims Signature to the size really written and yields true; it runs only
  // when signing succeeded.
  return BCRYPT_SUCCESS(BCryptSignHash(Key.Get(), &Padding, reinterpret_cast<PUCHAR>(&Digest[0]),
                                       static_cast<ULONG>(Digest.size()), reinterpret_cast<PUCHAR>(&Signature[0]),
                                       Size, &Size, BCRYPT_PAD_PKCS1)) &&
         (Signature.resize(Size), true);
}
