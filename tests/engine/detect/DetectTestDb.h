#pragma once
// A signature database of the test's own: every table the detectors read, filled by
// the test's SQL, written into the current data folder and opened as the process's
// signature database.
#include <string>

namespace vnktest {

// Closes an earlier database first. Each spyware_id used should have a row in
// SPYWARE_NAME_CATEGORY; ThreatRows(...) makes them.
bool OpenDetectDatabase(const std::string& Sql);
void CloseDetectDatabase();

// "INSERT INTO SPYWARE_NAME_CATEGORY ..." for threats First..Last, named "Threat <id>".
std::string ThreatRows(int First, int Last);
// An SQL text literal (UTF-8, quotes doubled).
std::string Q(const std::wstring& Text);

}  // namespace vnktest
