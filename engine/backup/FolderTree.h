#pragma once
// Deleting a folder with everything in it, for good (no recycle bin).
#include <string>

// Removes Folder and all it holds. Read-only files go too. A junction or folder link
// inside is removed as a link, never followed, so nothing outside the tree is touched.
// True when the folder is gone afterwards (a missing folder included); on failure
// Error holds the first system error met.
bool DeleteFolderTree(const std::wstring& Folder, unsigned long& Error);
