#pragma once
// Whole files in memory: read at once, and written so that a failure or a kill at any
// moment leaves the old file or the new one, whole, and never a moment without the file:
// the new contents go to a file of this process's own beside it, which then takes the
// old one's place by one rename. The hosts file, backups.ini, the list files, list.dat,
// the value dumps and the database files all go through these.
#include <windows.h>

#include <string>

// The largest file ReadWholeFile reads unless told otherwise.
constexpr LONGLONG kMaxWholeFileSize = 0x7FFFFFFF;

// Reads the whole file into Bytes. Others may read, write or delete it meanwhile, so
// a reader never blocks a swap; a file that shrank while it was read gives what was
// there. A missing file that a swap left only as its new contents beside it (see
// RecoverSwappedFile) is recovered first. False, with the system error in Error, when
// it cannot be opened or read, or is larger than MaxSize (ERROR_FILE_TOO_LARGE); Bytes
// is then empty.
bool ReadWholeFile(const std::wstring& Path, std::string& Bytes, DWORD& Error,
                   LONGLONG MaxSize = kMaxWholeFileSize);

// As ReadWholeFile, but a file larger than MaxSize gives its first MaxSize bytes, with
// Cut set, instead of failing.
bool ReadFileHead(const std::wstring& Path, std::string& Bytes, DWORD& Error, LONGLONG MaxSize, bool& Cut);

// Makes Bytes the contents of Path: written to a new file of this process's own beside it,
// "<Path>.<pid>-<random>.vnknew" (WriteFileBeside: nothing that stood under a name of that
// form is written through), flushed, and swapped in through the handle it was written
// through (SwapInOpenFile), so nothing put at its name meanwhile is renamed in; a writer
// that died half way leaves only its own left-over, which ClearSwapLeftovers takes away.
// A Path that does not exist yet is first made empty, so that from then on it is never
// missing: a missing file with new contents beside it can only be a swap of another
// writer left half done (see RecoverSwappedFile). A read-only Path is refused. False,
// with the system error in Error, when the old file (or none) is still in place; nothing
// is left beside it then.
bool WriteWholeFile(const std::wstring& Path, const std::string& Bytes, DWORD& Error);

// Puts the finished file held open by NewFile (with deletion, attribute and access-list
// rights) in place of Path by one rename over it through that handle, never by
// ReplaceFileW, which under Wine removes the old file before the new one is in. The new
// file first takes the old file's attributes, and its access list when the old file's
// owner is one the product trusts (base/TrustedOwner.h). A link standing at Path is replaced
// as the link; what it leads to is not touched. A reader that holds Path without sharing
// deletion (a virus scanner, an indexer, a scanner that has the database open) blocks
// the swap for a moment only, so it is tried again for about a second. A read-only Path
// is refused (ERROR_ACCESS_DENIED), as Windows refuses to replace one. On failure the
// new file stays where it is.
bool SwapInOpenFile(HANDLE NewFile, const std::wstring& Path, DWORD& Error);
// The same for the finished file at the path NewFile, opened as itself (a reader that
// holds it is waited out as well).
bool SwapInFile(const std::wstring& NewFile, const std::wstring& Path, DWORD& Error);

// For the tests: Hook is called with the new file's name between the writing of new
// contents and their swap (WriteWholeFile); nullptr takes it away.
using TBeforeSwap = void (*)(const std::wstring& NewFile);
void SetBeforeSwap(TBeforeSwap Hook);

// Path's name for a copy that is checked before it is swapped in:
// "<Path>.<pid>-<random>.vnkcopy", a name no other user can foresee. RecoverSwappedFile
// never takes one of these: a copy cut short proves nothing.
std::wstring CopyBeside(const std::wstring& Path);

// When Path is missing and a process that has ended left its new contents beside it
// (a swap that removed the old file before renaming the new one in, as ReplaceFileW
// does under Wine, killed in between), the newest of those that is what the product's
// writer leaves (a plain file with one link, of an owner the product trusts:
// base/TrustedOwner.h) is renamed to Path, as the file that was checked; when that one
// cannot be taken now (another program holds it), Path stays missing until a later
// start takes it, and no older one is taken instead. Anything else found under such a
// name that is no folder (a hard link, a link, another user's file) is set aside
// (SetAside), never followed, and the next newest is looked at. True when Path exists
// afterwards.
bool RecoverSwappedFile(const std::wstring& Path);

// Deletes the copies (CopyBeside) that processes which have ended left beside Path, and
// never renames one in: one cut short proves nothing.
void ClearCopiesCutShort(const std::wstring& Path);

// Clears what ended writers left in Folder (with its trailing backslash), by the rows
// of the data folder's names (base/DataFolderNames.h) that say so: a
// "<name>.<pid>[-<random>].vnknew" of a process that has ended goes, unless <name> is
// missing, when it is recovered (RecoverSwappedFile); a checked copy of an ended process
// goes; and the "rf*.tmp" that ReplaceFileW of older versions moved the old file to.
void ClearSwapLeftovers(const std::wstring& Folder);
