#pragma once
// The maker's side of the update signature: an RSA key pair made with CNG, its public
// key in the form core.dll holds (Base64 of the DER SubjectPublicKeyInfo), and
// detached signatures (PKCS #1 v1.5 with SHA-256, the same as
// "openssl dgst -sha256 -sign"). The private key is kept as CNG's full private key
// blob; it belongs on the maker's side only and is never committed.
#include <string>

#include "win/CngKey.h"

bool GenerateSigningKey(NWindows::CCngKey& Key);
// The private key blob of Key / a key from such a blob.
bool ExportPrivateKey(const NWindows::CCngKey& Key, std::string& Blob);
bool ImportPrivateKey(const std::string& Blob, NWindows::CCngKey& Key);
// The public key as the text of core.dll's UpdatePublicKey; empty on failure.
std::wstring PublicKeyText(const NWindows::CCngKey& Key);
// The signature of Data; false when CNG fails.
bool SignData(const NWindows::CCngKey& Key, const std::string& Data, std::string& Signature);
