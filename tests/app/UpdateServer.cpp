/*
 * Gives the tests the local servers' ports and paths, puts their authority into the machine's root
 * store and takes it out, and picks a port with no listener. The certificate functions get the CA
 * path from the same cached UpdateServer() result that holds the ports.
 */
#include "UpdateServer.h"

#include <winsock2.h>
#include <windows.h>
#include <wincrypt.h>

#include "TestSupport.h"

namespace vnktest {

const TUpdateServer& UpdateServer() {
  // Filled once, on the first call: a ports file written after that is not seen.
  static const TUpdateServer Server = [] {
    TUpdateServer S;
    const std::wstring Dir = EnvPath(L"VNK_BUILD_DIR") + L"\\update-server\\";
    S.Root = Dir + L"root\\";
    S.CaFile = Dir + L"ca.der";
    // Lines "name=value" ending in LF, as the Linux side writes them.
    const std::string Ports = "\n" + ReadFileBytes(Dir + L"ports");
    auto Port = [&](const char* Name) {
      // The LF put in front lets the first line match too, and the "=" keeps "http" from matching
      // "https". For "\nhttp=8080", At is 0 and the number starts at 0 + 4 + 2.
      const size_t At = Ports.find(std::string("\n") + Name + "=");
      return At == std::string::npos ? 0 : atoi(Ports.c_str() + At + strlen(Name) + 2);
    };
    S.HttpPort = Port("http");
    S.HttpsPort = Port("https");
    return S;
  }();
  return Server;
}

bool TrustTestAuthority() {
  const std::string Der = ReadFileBytes(UpdateServer().CaFile);
  if (Der.empty()) return false;
  HCERTSTORE Store = CertOpenStore(CERT_STORE_PROV_SYSTEM_W, 0, 0, CERT_SYSTEM_STORE_LOCAL_MACHINE, L"Root");
  if (!Store) return false;
  // Replacing an existing copy lets a repeated call succeed.
  BOOL Ok = CertAddEncodedCertificateToStore(Store, X509_ASN_ENCODING, reinterpret_cast<const BYTE*>(Der.data()),
                                             static_cast<DWORD>(Der.size()), CERT_STORE_ADD_REPLACE_EXISTING, nullptr);
  CertCloseStore(Store, 0);
  return Ok != FALSE;
}

void DistrustTestAuthority() {
  const std::string Der = ReadFileBytes(UpdateServer().CaFile);
  HCERTSTORE Store = CertOpenStore(CERT_STORE_PROV_SYSTEM_W, 0, 0, CERT_SYSTEM_STORE_LOCAL_MACHINE, L"Root");
  if (!Store || Der.empty()) return;
  // CERT_FIND_EXISTING compares with a context, so the DER bytes are decoded first.
  PCCERT_CONTEXT Probe =
      CertCreateCertificateContext(X509_ASN_ENCODING, reinterpret_cast<const BYTE*>(Der.data()),
                                   static_cast<DWORD>(Der.size()));
  if (Probe) {
    PCCERT_CONTEXT Found = CertFindCertificateInStore(Store, X509_ASN_ENCODING, 0, CERT_FIND_EXISTING, Probe, nullptr);
    if (Found) CertDeleteCertificateFromStore(Found);  // frees Found
    CertFreeCertificateContext(Probe);
  }
  CertCloseStore(Store, 0);
}

int ClosedPort() {
  WSADATA Data;
  WSAStartup(MAKEWORD(2, 2), &Data);
  SOCKET S = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  // Port 0 makes the system choose a free one, which getsockname reads back; 0 is returned on
  // failure.
  sockaddr_in Addr = {};
  Addr.sin_family = AF_INET;
  Addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  int Len = sizeof(Addr);
  int Port = 0;
  if (bind(S, reinterpret_cast<sockaddr*>(&Addr), sizeof(Addr)) == 0 &&
      getsockname(S, reinterpret_cast<sockaddr*>(&Addr), &Len) == 0)
    Port = ntohs(Addr.sin_port);
  closesocket(S);  // bound but never listening, and now free again
  return Port;
}

}  // namespace vnktest
