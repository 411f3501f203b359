#include "TestSignatures.h"

#include "TestSupport.h"

namespace vnktest {

std::string ThreatRows(int First, int Last) {
  std::string Sql;
  for (int Id = First; Id <= Last; ++Id)
    Sql += "INSERT INTO SPYWARE_NAME_CATEGORY VALUES (" + std::to_string(Id) + ", 'Threat " + std::to_string(Id) +
           "', 'Adware', 2);";
  return Sql;
}

std::string Q(const std::wstring& Text) {
  std::string Out = "('";
  for (char C : Narrow(Text)) {
    if (static_cast<unsigned char>(C) < ' ') {
      Out += "' || char(" + std::to_string(static_cast<int>(C)) + ") || '";
      continue;
    }
    Out += C;
    if (C == '\'') Out += '\'';
  }
  return Out + "')";
}

}  // namespace vnktest
