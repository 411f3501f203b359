#pragma once
// Deleting a folder with everything in it, or a single file, for good (no recycle bin).
#include <string>

// Removes Folder and all it holds. Read-only files go too. A junction or folder link
// inside is removed as a link, never followed, so nothing outside the tree is touched.
// True when the folder is gone afterwards (a missing folder included); on failure
// Error holds the first system error met.
bool DeleteFolderTree(const std::wstring& Folder, unsigned long& Error);

// Removes whatever stands at Path: a file (read-only too), a link as the link, or a
// folder with all it holds. True when nothing stands there afterwards; on failure
// Error holds the first system error met.
bool DeleteFileOrTree(const std::wstring& Path, unsigned long& Error);
