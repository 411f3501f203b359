#pragma once
// The update information: an XML file, root element "updateinfo", one element "update"
// per file with the attributes url, localfile, size, version, updatedate, contenttype,
// status, terminate and sha256 (the file's SHA-256 in hexadecimal) and the child
// elements "description" and "script". The same form records what was downloaded
// (lastupdate.xml).
//
// The file comes from the network (and lastupdate.xml from a folder every user may
// write): it is read with XmlLite with DTDs prohibited, a size limit and a node limit
// (XmlLite loops on some truncated documents), handed over in chunks Wine's XmlLite
// joins safely (XmlChunkStream.h), only as UTF-8 without NULs, and a document that does
// not close its root element is refused.
#include <cstdint>
#include <string>
#include <vector>

struct TUpdateItem {
  std::wstring Url;
  std::wstring LocalFile;
  std::wstring Size;
  std::wstring Version;  // a time stamp, see ParseTimeStamp
  std::wstring UpdateDate;
  std::wstring ContentType;
  std::wstring Status;
  std::wstring Terminate;
  std::wstring Sha256;
  std::wstring Description;
  std::vector<std::wstring> Script;  // the script's lines, without the blank lines around them
};

// The largest update information read: room for a hundred files.
const size_t kMaxUpdateInfoSize = 32 * 1024;

// Parses Xml, UTF-8 text (with or without a byte-order mark). False with Error set
// when it is no complete "updateinfo" document in UTF-8 or breaks a limit.
bool ParseUpdateInfo(const std::string& Xml, std::vector<TUpdateItem>& Items, std::wstring& Error);
// The items as an update-information document in UTF-8.
std::string UpdateInfoXml(const std::vector<TUpdateItem>& Items);

// "YYYY-MM-DDThh:mm:ss" (or a blank instead of "T"), with an optional "Z": the time
// stamps of the attribute version, in universal time. Value: 100-ns units since 1601.
bool ParseTimeStamp(const std::wstring& Text, uint64_t& Value);
// The terminate attribute: "1", "true" or "yes" in any letter case.
bool IsTerminateSet(const TUpdateItem& Item);
// The size attribute as a number; false when it is missing or no number.
bool ParseSize(const TUpdateItem& Item, uint64_t& Size);
// A plain file name to store a download under: no folder part, no "..", no device
// name, no alternate data stream, nothing a file name cannot hold.
bool IsSafeLocalFileName(const std::wstring& Name);
// True when the script has a line that is not blank.
bool HasScript(const TUpdateItem& Item);
