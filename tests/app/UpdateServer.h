#pragma once
// The update servers ctest starts for the web-update tests (update-server.sh): one
// folder served over HTTP on 127.0.0.1 and over HTTPS as "localhost", with a test
// certificate authority that the test trusts only inside its own Wine prefix.
#include <string>

namespace vnktest {

struct TUpdateServer {
  int HttpPort = 0;
  int HttpsPort = 0;
  std::wstring Root;        // the served folder, Windows form, ends in a backslash
  std::wstring CaFile;      // the authority's certificate (DER)
};

// Read from the file the fixture wrote; ports 0 when the servers are not up.
const TUpdateServer& UpdateServer();

// Adds the test authority to / removes it from the machine's root store.
bool TrustTestAuthority();
void DistrustTestAuthority();

// A port on 127.0.0.1 where nothing listens.
int ClosedPort();

}  // namespace vnktest
