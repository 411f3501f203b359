#pragma once
// Planted files and folders: their bytes are a fixed function of a seed, so a check
// knows what belongs there without keeping a copy, even of a file of tens of MB.
#include <windows.h>

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

struct TFileShape {
  uint64_t Size = 0;
  uint32_t Seed = 0;
  // As planted (read-only, hidden ...). Not checked: the solve clears them before it
  // moves a file, and an undo gives back the bytes.
  DWORD Attributes = FILE_ATTRIBUTE_NORMAL;
  std::wstring Md5;  // of the bytes, filled by SetDigest
};

// Computes Shape.Md5 from its bytes.
void SetDigest(TFileShape& Shape);
// Writes Path (and its missing folders) with Shape's bytes and attributes; throws
// std::runtime_error when it cannot, since a run on a half-planted set proves nothing.
void WriteShapedFile(const std::wstring& Path, const TFileShape& Shape);
// "" when Path is a file holding exactly Shape's bytes; otherwise what differs.
std::wstring CheckShapedFile(const std::wstring& Path, const TFileShape& Shape);

struct TFolderShape {
  std::vector<std::pair<std::wstring, TFileShape>> Files;  // paths relative to the folder
  std::vector<std::wstring> Folders;                      // every subfolder, empty ones too
  uint64_t Bytes() const;
};

void WriteSpecFolder(const std::wstring& Folder, const TFolderShape& Shape);
// Folder against Shape: Differs tells what of Shape's files and subfolders is missing or
// changed (a loss); Extra names what Folder holds beyond them (left there by a
// program; nothing of the user's is lost by it). Both empty when it is as planted.
struct TFolderCheck {
  std::wstring Differs, Extra;
};
TFolderCheck CheckSpecFolder(const std::wstring& Folder, const TFolderShape& Shape);

// The files below Folder by their paths relative to it, with their sizes, and its
// subfolders, empty ones too.
void ListTree(const std::wstring& Folder, std::map<std::wstring, uint64_t>& Files, std::set<std::wstring>& Folders);

// Creates Folder with its missing parents; throws when it cannot.
void MakeFolders(const std::wstring& Folder);
// Removes whatever stands at Path (a file or a folder tree); throws when it stays.
void RemovePath(const std::wstring& Path);
// "1.5 MB", "790 KB", "12 bytes".
std::wstring SizeText(uint64_t Bytes);
