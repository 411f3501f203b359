/*
 * Decides whether downloaded bytes match a published digest or carry a valid RSA signature.
 * VerifySignature turns the key text from Base64 into DER and then into a CNG key, hashes the data
 * with Sha256 and has CNG check the signature against that hash. SameDigest compares an already
 * computed digest with hexadecimal text. Failures come back as false or an empty string.
 */
#include "UpdateAuthenticity.h"

#include <windows.h>
#include <wincrypt.h>

#include <memory>
#include <vector>

#include "base/Logger.h"
#include "win/CngHash.h"
#include "win/CngKey.h"

const wchar_t kUpdatePublicKeyName[] = L"UpdatePublicKey";

namespace {

struct TLocalFree {
  void operator()(void* P) const { LocalFree(P); }
};

bool Base64Decode(const std::wstring& Text, std::vector<BYTE>& Bytes) {
  DWORD Size = 0;
  // With no buffer, this call only reports the decoded size; the second call fills the buffer.
  if (!CryptStringToBinaryW(Text.c_str(), static_cast<DWORD>(Text.size()), CRYPT_STRING_BASE64_ANY, nullptr, &Size,
                            nullptr, nullptr))
    return false;
  Bytes.resize(Size);
  return CryptStringToBinaryW(Text.c_str(), static_cast<DWORD>(Text.size()), CRYPT_STRING_BASE64_ANY, Bytes.data(),
                              &Size, nullptr, nullptr) != FALSE;
}

bool ImportPublicKey(const std::wstring& Text, NWindows::CCngKey& Key) {
  std::vector<BYTE> Der;
  if (Text.empty() || !Base64Decode(Text, Der)) return false;
  CERT_PUBLIC_KEY_INFO* Info = nullptr;
  DWORD InfoSize = 0;
  if (!CryptDecodeObjectEx(X509_ASN_ENCODING, X509_PUBLIC_KEY_INFO, Der.data(), static_cast<DWORD>(Der.size()),
                           CRYPT_DECODE_ALLOC_FLAG, nullptr, &Info, &InfoSize))
    return false;
  // CRYPT_DECODE_ALLOC_FLAG makes the decoder allocate Info, which LocalFree must release on every
  // return below.
  std::unique_ptr<CERT_PUBLIC_KEY_INFO, TLocalFree> Owned(Info);
  // VerifySignature uses PKCS #1 padding, which fits only RSA, so an elliptic-curve key is refused
  // here.
  if (strcmp(Info->Algorithm.pszObjId, szOID_RSA_RSA) != 0) return false;
  BCRYPT_KEY_HANDLE Handle = nullptr;
  if (!CryptImportPublicKeyInfoEx2(X509_ASN_ENCODING, Info, 0, nullptr, &Handle)) return false;
  Key.Attach(Handle);
  return true;
}

}  // namespace

std::string Sha256(const std::string& Data) {
  NWindows::CCngAlgorithm Alg;
  NWindows::CCngHash Hash;
  std::string Digest;
  if (!BCRYPT_SUCCESS(Alg.Open(BCRYPT_SHA256_ALGORITHM)) || !BCRYPT_SUCCESS(Hash.Create(Alg)) ||
      !BCRYPT_SUCCESS(Hash.Update(Data.data(), static_cast<ULONG>(Data.size()))) ||
      !BCRYPT_SUCCESS(Hash.Finish(Digest)))
    return std::string();
  return Digest;
}

bool SameDigest(const std::wstring& Hex, const std::string& Digest) {
  // Empty is how Sha256 reports failure, so it must not match an empty Hex.
  if (Digest.empty()) return false;
  const std::wstring Expected = HexText(Digest);
  return Hex.size() == Expected.size() &&
         CompareStringOrdinal(Hex.c_str(), static_cast<int>(Hex.size()), Expected.c_str(),
                              static_cast<int>(Expected.size()), TRUE) == CSTR_EQUAL;
}

bool VerifySignature(const std::wstring& PublicKeyText, const std::string& Data, const std::string& Signature) {
  NWindows::CCngKey Key;
  if (!ImportPublicKey(PublicKeyText, Key)) {
    // A missing key fails silently; only text that cannot be imported is logged.
    if (!PublicKeyText.empty()) Log(L"Update public key unreadable");
    return false;
  }
  std::string Digest = Sha256(Data);
  if (Digest.empty() || Signature.empty()) return false;
  // The signature encodes its hash algorithm, so this must name the one that made Digest.
  BCRYPT_PKCS1_PADDING_INFO Padding = {BCRYPT_SHA256_ALGORITHM};
  NTSTATUS Status = BCryptVerifySignature(
      Key.Get(), &Padding, reinterpret_cast<PUCHAR>(&Digest[0]), static_cast<ULONG>(Digest.size()),
      reinterpret_cast<PUCHAR>(const_cast<char*>(Signature.data())), static_cast<ULONG>(Signature.size()),
      BCRYPT_PAD_PKCS1);
  return BCRYPT_SUCCESS(Status);
}
