#pragma once
// Whether downloaded update data is what the maker published: SHA-256 digests of the
// files, and the detached signature of the update information (RSA, PKCS #1 v1.5
// padding, SHA-256), checked with CNG against the maker's public key from core.dll.
#include <string>

#include "base/HexText.h"

// The key name in core.dll: the public key as Base64 of its DER SubjectPublicKeyInfo
// (what "openssl pkey -pubout -outform DER" writes).
extern const wchar_t kUpdatePublicKeyName[];  // "UpdatePublicKey"

// The SHA-256 digest of Data (32 bytes); empty when CNG fails.
std::string Sha256(const std::string& Data);
// True when Hex (either letter case) is the hexadecimal of Digest.
bool SameDigest(const std::wstring& Hex, const std::string& Digest);

// True only when Signature is a valid signature of Data by the key PublicKeyText
// (an empty or unreadable key verifies nothing).
bool VerifySignature(const std::wstring& PublicKeyText, const std::string& Data, const std::string& Signature);
