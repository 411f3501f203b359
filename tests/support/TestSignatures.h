#pragma once
// SQL rows for the detector tests' own signature databases (OpenSchemaDatabase in
// ScanTestSupport.h writes and opens them).
#include <string>

namespace vnktest {

// "INSERT INTO SPYWARE_NAME_CATEGORY ..." for threats First..Last, named "Threat <id>";
// each spyware_id a test's rows use should have one.
std::string ThreatRows(int First, int Last);
// An SQL text expression (UTF-8, quotes doubled; control characters, NUL included, by
// char()).
std::string Q(const std::wstring& Text);

}  // namespace vnktest
