/*
 * Sits between SQLite and the win32 VFS and turns each database page into its encrypted form on
 * the way to disk and back. TCryptVfsKey stores a password under a number, Uri puts that number
 * into the file name, and xOpen looks it up, readies the cipher and chooses the method table:
 * kCryptIo for databases, kMemoryIo for journals. From then on SQLite calls the chosen table, and
 * the per-file state hangs on the TCryptFile that SQLite allocates. RegisterCryptVfs must have run
 * before the first open by URI, and the key object must live until that open returns.
 */
#include "db/CryptVfs.h"

#include <windows.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <vector>

#include "db/PageCipher.h"

const char kCryptVfsName[] = "vnkcrypt";

namespace {

const char kKeyParameter[] = "vnkkey";

// ---- keys handed over by id ----

std::mutex gKeysLock;
// Guarded, with gNextKeyId, by gKeysLock, since connections may be opened and key objects made on
// different threads.
std::map<int, std::string> gKeys;
int gNextKeyId = 1;

// Copies the password out under the lock, so the entry may be withdrawn as soon as this returns.
// Text that is no number becomes 0 through atoi and finds nothing, because ids start at 1.
bool LookupKey(const char* IdText, std::string& Password) {
  if (!IdText) return false;
  int Id = atoi(IdText);
  std::lock_guard<std::mutex> Guard(gKeysLock);
  auto It = gKeys.find(Id);
  if (It == gKeys.end()) return false;
  Password = It->second;
  return true;
}

// ---- the file ----

sqlite3_vfs* RealVfs() { return sqlite3_vfs_find("win32"); }

// What one open database file needs between calls. Kind is settled in xOpen and does not change: a
// kNew file stays kNew after its first pages are written. Stored holds a page as it is on disk and
// Plain the same page decrypted; both are resized whenever PageSize is set.
struct TCryptState {
  enum TKind { kNew, kEncrypted, kForeign } Kind = kForeign;
  TPageCipher Cipher;
  int PageSize = 0;         // 0 until known from the clear header or a write of page 1
  bool LayoutOk = false;    // page 1 seen with our reserve count
  std::vector<BYTE> Stored, Plain;
};

// SQLite allocates szOsFile bytes and sees only Base, which must therefore stay the first member
// for the casts in File to hold. After a successful xOpen exactly one of State and Memory is set,
// matching the method table in Base.
struct TCryptFile {
  sqlite3_file Base;
  TCryptState* State;           // a database file
  std::vector<BYTE>* Memory;    // a rollback journal, kept in memory
  // the win32 file follows (szOsFile covers both)
  sqlite3_file* Real() { return reinterpret_cast<sqlite3_file*>(this + 1); }
};

TCryptFile* File(sqlite3_file* f) { return reinterpret_cast<TCryptFile*>(f); }
sqlite3_file* Real(sqlite3_file* f) { return File(f)->Real(); }

// Bytes 16 and 17 of an SQLite header hold the page size, high byte first: 0x10 0x00 gives 4096.
// 65536 does not fit in two bytes and is stored as 1. Anything that is no power of two from 512 to
// 65536 gives 0, which callers treat as no valid header.
int PageSizeFromHeader(const BYTE* Header) {
  int Size = (Header[16] << 8) | Header[17];
  if (Size == 1) Size = 65536;
  bool PowerOfTwo = Size >= 512 && Size <= 65536 && (Size & (Size - 1)) == 0;
  return PowerOfTwo ? Size : 0;
}

int ReadRaw(sqlite3_file* f, void* Buf, int Amount, sqlite3_int64 Offset) {
  sqlite3_file* R = Real(f);
  return R->pMethods->xRead(R, Buf, Amount, Offset);
}

// Learns the page size from the clear header of an existing file.
int EnsurePageSize(sqlite3_file* f) {
  TCryptState* S = File(f)->State;
  // A size already known is kept; only a write of page 1 sets it anew.
  if (S->PageSize) return SQLITE_OK;
  BYTE Header[TPageCipher::kClearHeaderBytes];
  int rc = ReadRaw(f, Header, sizeof(Header), 0);
  if (rc != SQLITE_OK) return rc;
  S->PageSize = PageSizeFromHeader(Header);
  if (!S->PageSize) return SQLITE_NOTADB;
  S->Stored.resize(S->PageSize);
  S->Plain.resize(S->PageSize);
  return SQLITE_OK;
}

// The state goes even when the real close reports an error, since SQLite does not use the file
// again after xClose.
int xClose(sqlite3_file* f) {
  sqlite3_file* R = Real(f);
  int rc = R->pMethods ? R->pMethods->xClose(R) : SQLITE_OK;
  delete File(f)->State;
  File(f)->State = nullptr;
  return rc;
}

// Serves any range by reading and decrypting every page it touches as a whole, because a page can
// only be decrypted in one piece. With 4096-byte pages, 16 bytes at offset 24 read all of page 1
// and copy out Plain[24] to Plain[39]; offset 8192 is the start of page 3.
int xRead(sqlite3_file* f, void* Buf, int Amount, sqlite3_int64 Offset) {
  TCryptState* S = File(f)->State;
  if (S->Kind == TCryptState::kForeign) return SQLITE_NOTADB;
  int rc = EnsurePageSize(f);
  if (rc == SQLITE_IOERR_SHORT_READ) {  // an empty file: SQLite expects zeros
    memset(Buf, 0, Amount);
    return rc;
  }
  if (rc != SQLITE_OK) return rc;
  BYTE* Out = static_cast<BYTE*>(Buf);
  const sqlite3_int64 PageSize = S->PageSize;
  while (Amount > 0) {
    sqlite3_int64 PageNo = Offset / PageSize + 1;
    int InPage = static_cast<int>(Offset % PageSize);
    int Part = static_cast<int>(std::min<sqlite3_int64>(Amount, PageSize - InPage));
    rc = ReadRaw(f, S->Stored.data(), S->PageSize, (PageNo - 1) * PageSize);
    // The page lies wholly or partly past the end of the file. SQLite requires the unread part of
    // the buffer to be zeroed along with this code; Out and Amount have moved on, so parts already
    // copied stay.
    if (rc == SQLITE_IOERR_SHORT_READ) {
      memset(Out, 0, Amount);
      return rc;
    }
    if (rc != SQLITE_OK) return rc;
    if (!S->Cipher.DecryptPage(static_cast<uint32_t>(PageNo), S->Stored.data(), S->Plain.data(), S->PageSize)) {
      memset(Out, 0, Amount);
      return PageNo == 1 ? SQLITE_NOTADB : SQLITE_IOERR_DATA;
    }
    // Byte 20 of the header is the number of bytes reserved at the end of each page. Seeing enough
    // of them here is what lets xWrite accept other pages of an existing file before page 1 is
    // written again.
    if (PageNo == 1) S->LayoutOk = S->Plain[20] >= TPageCipher::kReserveBytes;
    memcpy(Out, S->Plain.data() + InPage, Part);
    Out += Part;
    Amount -= Part;
    Offset += Part;
  }
  return SQLITE_OK;
}

// Takes whole pages only, encrypts them into Stored and leaves SQLite's own buffer untouched, as
// its page cache goes on using it in clear.
int xWrite(sqlite3_file* f, const void* Buf, int Amount, sqlite3_int64 Offset) {
  TCryptState* S = File(f)->State;
  if (S->Kind == TCryptState::kForeign) return SQLITE_READONLY;
  const BYTE* In = static_cast<const BYTE*>(Buf);
  if (Offset == 0) {
    // Page 1 fixes the layout: without room for nonce and tag nothing is written.
    int PageSize = Amount >= TPageCipher::kClearHeaderBytes ? PageSizeFromHeader(In) : 0;
    // PageSizeFromHeader gives 0 for a bad header, which never equals Amount, so this one
    // comparison refuses both a bad header and a write that is not exactly one page.
    if (PageSize != Amount || In[20] < TPageCipher::kReserveBytes) return SQLITE_IOERR_WRITE;
    S->LayoutOk = true;
    // Forgets the old size so that the block below takes it from this write and resizes the
    // buffers; page 1 may arrive with another page size than before.
    S->PageSize = 0;
  } else if (!S->LayoutOk) {
    // Only a new file gets pages before page 1 (a full page cache spills them early);
    // its page 1, written in the same transaction, is checked when it comes, and a
    // refused page 1 fails the whole transaction.
    if (S->Kind != TCryptState::kNew) return SQLITE_IOERR_WRITE;
  }
  if (!S->PageSize) {
    if (Amount < 512 || Amount > 65536 || (Amount & (Amount - 1)) != 0) return SQLITE_IOERR_WRITE;
    S->PageSize = Amount;
    S->Stored.resize(Amount);
    S->Plain.resize(Amount);
  }
  // A part of a page cannot be encrypted by itself, so the write must be one page long and start
  // on a page boundary.
  if (Amount != S->PageSize || Offset % S->PageSize != 0) return SQLITE_IOERR_WRITE;
  uint32_t PageNo = static_cast<uint32_t>(Offset / S->PageSize + 1);
  if (!S->Cipher.EncryptPage(PageNo, In, S->Stored.data(), S->PageSize)) return SQLITE_IOERR_WRITE;
  sqlite3_file* R = Real(f);
  return R->pMethods->xWrite(R, S->Stored.data(), Amount, Offset);
}

// Everything else is the real file's business.
int xTruncate(sqlite3_file* f, sqlite3_int64 Size) { return Real(f)->pMethods->xTruncate(Real(f), Size); }
int xSync(sqlite3_file* f, int Flags) { return Real(f)->pMethods->xSync(Real(f), Flags); }
// Size and offsets need no translation: an encrypted page takes as many bytes as the plain one and
// is written at the same offset.
int xFileSize(sqlite3_file* f, sqlite3_int64* Size) { return Real(f)->pMethods->xFileSize(Real(f), Size); }
int xLock(sqlite3_file* f, int Level) { return Real(f)->pMethods->xLock(Real(f), Level); }
int xUnlock(sqlite3_file* f, int Level) { return Real(f)->pMethods->xUnlock(Real(f), Level); }
int xCheckReservedLock(sqlite3_file* f, int* Out) {
  return Real(f)->pMethods->xCheckReservedLock(Real(f), Out);
}
int xFileControl(sqlite3_file* f, int Op, void* Arg) { return Real(f)->pMethods->xFileControl(Real(f), Op, Arg); }
int xSectorSize(sqlite3_file* f) { return Real(f)->pMethods->xSectorSize(Real(f)); }
int xDeviceCharacteristics(sqlite3_file* f) { return Real(f)->pMethods->xDeviceCharacteristics(Real(f)); }

// Version 1: no shared memory (no WAL) and no memory-mapped pages, so every page
// passes through xRead and xWrite.
const sqlite3_io_methods kCryptIo = {
    1,     xClose,      xRead,         xWrite,
    xTruncate, xSync,   xFileSize,     xLock,
    xUnlock, xCheckReservedLock, xFileControl, xSectorSize,
    xDeviceCharacteristics,
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};

// ---- rollback journals in memory ----
// A journal holds page images as SQLite sees them, in clear, so it never goes to disk.
// Encrypted files are only written as new files that are checked before use, so a
// journal lost in a crash costs nothing.

std::vector<BYTE>& Memory(sqlite3_file* f) { return *File(f)->Memory; }

// Wiped before it is freed, because the journal holds page contents in clear.
int xMemClose(sqlite3_file* f) {
  std::vector<BYTE>* M = File(f)->Memory;
  if (!M->empty()) SecureZeroMemory(M->data(), M->size());
  delete M;
  File(f)->Memory = nullptr;
  return SQLITE_OK;
}

// Copies what there is and zeroes the rest, as SQLite expects of a short read. With 100 bytes
// held, 64 bytes at offset 80 give 20 bytes of data, 44 zeros and SQLITE_IOERR_SHORT_READ; an
// offset past the end gives zeros only.
int xMemRead(sqlite3_file* f, void* Buf, int Amount, sqlite3_int64 Offset) {
  const std::vector<BYTE>& M = Memory(f);
  sqlite3_int64 Have = Offset < static_cast<sqlite3_int64>(M.size()) ? M.size() - Offset : 0;
  int Part = static_cast<int>(std::min<sqlite3_int64>(Have, Amount));
  if (Part > 0) memcpy(Buf, M.data() + Offset, Part);
  if (Part == Amount) return SQLITE_OK;
  memset(static_cast<BYTE*>(Buf) + Part, 0, Amount - Part);
  return SQLITE_IOERR_SHORT_READ;
}

int xMemWrite(sqlite3_file* f, const void* Buf, int Amount, sqlite3_int64 Offset) {
  std::vector<BYTE>& M = Memory(f);
  try {
    // Grows only when the write passes the end; a gap left before Offset is filled with zeros. The
    // exception is caught here because it must not travel through SQLite's C code.
    if (static_cast<sqlite3_int64>(M.size()) < Offset + Amount) M.resize(static_cast<size_t>(Offset + Amount));
  } catch (const std::bad_alloc&) {
    return SQLITE_NOMEM;
  }
  memcpy(M.data() + Offset, Buf, Amount);
  return SQLITE_OK;
}

int xMemTruncate(sqlite3_file* f, sqlite3_int64 Size) {
  // Only ever shrinks; a larger Size leaves the journal as it is.
  if (Size < static_cast<sqlite3_int64>(Memory(f).size())) Memory(f).resize(static_cast<size_t>(Size));
  return SQLITE_OK;
}
int xMemSync(sqlite3_file*, int) { return SQLITE_OK; }
int xMemFileSize(sqlite3_file* f, sqlite3_int64* Size) {
  *Size = static_cast<sqlite3_int64>(Memory(f).size());
  return SQLITE_OK;
}
// Serves as both xLock and xUnlock in kMemoryIo: the journal belongs to one open file handle, so
// there is nobody to lock out.
int xMemLock(sqlite3_file*, int) { return SQLITE_OK; }
int xMemCheckReservedLock(sqlite3_file*, int* Out) {
  *Out = 0;
  return SQLITE_OK;
}
// SQLITE_NOTFOUND tells SQLite that the operation is not handled here, which it accepts for any it
// does not know to be supported.
int xMemFileControl(sqlite3_file*, int, void*) { return SQLITE_NOTFOUND; }
int xMemSectorSize(sqlite3_file*) { return 4096; }
int xMemDeviceCharacteristics(sqlite3_file*) { return 0; }

const sqlite3_io_methods kMemoryIo = {
    1,          xMemClose,     xMemRead,     xMemWrite,
    xMemTruncate, xMemSync,    xMemFileSize, xMemLock,
    xMemLock,   xMemCheckReservedLock, xMemFileControl, xMemSectorSize,
    xMemDeviceCharacteristics,
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};

// Opens the real file first, then decides from its first bytes whether it is encrypted, new or
// foreign. SQLite calls xClose after a failed open if Base.pMethods is set, so that stays null
// until everything is ready, and the failures after the real open close the real file themselves.
int xOpen(sqlite3_vfs* Vfs, const char* Name, sqlite3_file* f, int Flags, int* OutFlags) {
  File(f)->Base.pMethods = nullptr;
  File(f)->State = nullptr;
  File(f)->Memory = nullptr;
  Real(f)->pMethods = nullptr;
  // Taken before the key lookup, so journals can still be opened after the TCryptVfsKey object is
  // gone. Name is not used.
  if (Flags & SQLITE_OPEN_MAIN_JOURNAL) {
    File(f)->Memory = new (std::nothrow) std::vector<BYTE>;
    if (!File(f)->Memory) return SQLITE_NOMEM;
    File(f)->Base.pMethods = &kMemoryIo;
    if (OutFlags) *OutFlags = Flags;
    return SQLITE_OK;
  }
  // Declared before Wipe and so destroyed after it: the text still exists when it is overwritten.
  std::string Password;
  // This copy of the key is wiped on every way out, failed opens included.
  struct TWipe {
    std::string& Text;
    ~TWipe() {
      if (!Text.empty()) SecureZeroMemory(&Text[0], Text.size());
    }
  } Wipe{Password};
  if (!(Flags & SQLITE_OPEN_MAIN_DB) || !Name || !LookupKey(sqlite3_uri_parameter(Name, kKeyParameter), Password))
    return SQLITE_CANTOPEN;
  sqlite3_vfs* R = static_cast<sqlite3_vfs*>(Vfs->pAppData);
  int rc = R->xOpen(R, Name, Real(f), Flags, OutFlags);
  if (rc != SQLITE_OK) return rc;
  std::unique_ptr<TCryptState> S(new (std::nothrow) TCryptState);
  if (!S) {
    Real(f)->pMethods->xClose(Real(f));
    return SQLITE_NOMEM;
  }
  BYTE Header[TPageCipher::kClearHeaderBytes];
  rc = ReadRaw(f, Header, sizeof(Header), 0);
  bool Ready = false;
  sqlite3_int64 Size = 0;
  if (rc == SQLITE_OK) {
    if (!IsPlainDatabaseHeader(Header, sizeof(Header))) {
      // Whatever is not a plain header counts as encrypted, with the salt taken from the start of
      // the file. A wrong password is not noticed here; it shows when xRead fails to decrypt page
      // 1.
      S->Kind = TCryptState::kEncrypted;
      Ready = S->Cipher.Init(Password, Header);
    } else {
      Ready = true;  // stays foreign: a plain file is never read or written through here
    }
  } else if (rc == SQLITE_IOERR_SHORT_READ && Real(f)->pMethods->xFileSize(Real(f), &Size) == SQLITE_OK && Size == 0) {
    // An empty file has no salt to read, so a random one is drawn for it.
    BYTE Salt[TPageCipher::kSaltBytes];
    S->Kind = TCryptState::kNew;
    Ready = RandomBytes(Salt, sizeof(Salt)) && S->Cipher.Init(Password, Salt);
  } else if (rc == SQLITE_IOERR_SHORT_READ) {
    // The open succeeds all the same, so that the first read reports SQLITE_NOTADB rather than the
    // open failing with SQLITE_CANTOPEN.
    Ready = true;  // too short for our header: foreign
  }
  // Reached when the header could not be read for another reason, no random salt could be had, or
  // the cipher could not be set up.
  if (!Ready) {
    Real(f)->pMethods->xClose(Real(f));
    return SQLITE_CANTOPEN;
  }
  File(f)->State = S.release();
  File(f)->Base.pMethods = &kCryptIo;
  return SQLITE_OK;
}

int xDelete(sqlite3_vfs* V, const char* Name, int Sync) {
  // A journal kept in memory has no file to delete: gone is gone.
  sqlite3_vfs* R = static_cast<sqlite3_vfs*>(V->pAppData);
  int rc = R->xDelete(R, Name, Sync);
  // A file that does exist under this name is deleted as usual; only its absence is turned into
  // success.
  return rc == SQLITE_IOERR_DELETE_NOENT ? SQLITE_OK : rc;
}
// Asks the disk, so a journal held in memory does not show here.
int xAccess(sqlite3_vfs* V, const char* Name, int Flags, int* Out) {
  sqlite3_vfs* R = static_cast<sqlite3_vfs*>(V->pAppData);
  return R->xAccess(R, Name, Flags, Out);
}
int xFullPathname(sqlite3_vfs* V, const char* Name, int Size, char* Out) {
  sqlite3_vfs* R = static_cast<sqlite3_vfs*>(V->pAppData);
  return R->xFullPathname(R, Name, Size, Out);
}
// No library is ever loaded through this VFS; SQLite then fetches the text of xDlError as the
// reason.
void* xDlOpen(sqlite3_vfs*, const char*) { return nullptr; }
void xDlError(sqlite3_vfs*, int Size, char* Out) { sqlite3_snprintf(Size, Out, "no extensions"); }
void (*xDlSym(sqlite3_vfs*, void*, const char*))(void) { return nullptr; }
void xDlClose(sqlite3_vfs*, void*) {}
int xRandomness(sqlite3_vfs* V, int Size, char* Out) {
  sqlite3_vfs* R = static_cast<sqlite3_vfs*>(V->pAppData);
  return R->xRandomness(R, Size, Out);
}
int xSleep(sqlite3_vfs* V, int Micro) {
  sqlite3_vfs* R = static_cast<sqlite3_vfs*>(V->pAppData);
  return R->xSleep(R, Micro);
}
int xCurrentTime(sqlite3_vfs* V, double* Out) {
  sqlite3_vfs* R = static_cast<sqlite3_vfs*>(V->pAppData);
  return R->xCurrentTime(R, Out);
}
int xGetLastError(sqlite3_vfs* V, int Size, char* Out) {
  sqlite3_vfs* R = static_cast<sqlite3_vfs*>(V->pAppData);
  return R->xGetLastError(R, Size, Out);
}
int xCurrentTimeInt64(sqlite3_vfs* V, sqlite3_int64* Out) {
  sqlite3_vfs* R = static_cast<sqlite3_vfs*>(V->pAppData);
  return R->xCurrentTimeInt64(R, Out);
}

// SQLite keeps the pointer to this after registration, so it must have static lifetime.
sqlite3_vfs gCryptVfs;

}  // namespace

void RegisterCryptVfs() {
  static std::once_flag Once;
  std::call_once(Once, [] {
    // Comes first so that SQLite's built-in win32 VFS is registered before it is looked up.
    sqlite3_initialize();
    sqlite3_vfs* R = RealVfs();
    gCryptVfs.iVersion = 2;
    // Room for our part and the win32 file behind it; Real depends on this sum.
    gCryptVfs.szOsFile = static_cast<int>(sizeof(TCryptFile)) + R->szOsFile;
    gCryptVfs.mxPathname = R->mxPathname;
    gCryptVfs.zName = kCryptVfsName;
    gCryptVfs.pAppData = R;
    gCryptVfs.xOpen = xOpen;
    gCryptVfs.xDelete = xDelete;
    gCryptVfs.xAccess = xAccess;
    gCryptVfs.xFullPathname = xFullPathname;
    gCryptVfs.xDlOpen = xDlOpen;
    gCryptVfs.xDlError = xDlError;
    gCryptVfs.xDlSym = xDlSym;
    gCryptVfs.xDlClose = xDlClose;
    gCryptVfs.xRandomness = xRandomness;
    gCryptVfs.xSleep = xSleep;
    gCryptVfs.xCurrentTime = xCurrentTime;
    gCryptVfs.xGetLastError = xGetLastError;
    gCryptVfs.xCurrentTimeInt64 = xCurrentTimeInt64;
    // The 0 keeps win32 the default VFS, so only opens that name this one go through it.
    sqlite3_vfs_register(&gCryptVfs, 0);
  });
}

// Ids count up and are not handed out again, so a URI kept past its key object finds no other
// password.
TCryptVfsKey::TCryptVfsKey(const std::string& Password) {
  std::lock_guard<std::mutex> Guard(gKeysLock);
  FId = gNextKeyId++;
  gKeys[FId] = Password;
}

TCryptVfsKey::~TCryptVfsKey() {
  std::lock_guard<std::mutex> Guard(gKeysLock);
  // The map's own string is overwritten before erase, which frees the memory without clearing it.
  // The caller's password is a separate copy and stays.
  auto It = gKeys.find(FId);
  SecureZeroMemory(&It->second[0], It->second.size());
  gKeys.erase(It);
}

// For id 3 the URI ends in "?vfs=vnkcrypt&vnkkey=3". A "?" or "&" in the path itself is escaped by
// FileUri, so it cannot cut the path short or add a parameter.
std::string TCryptVfsKey::Uri(const std::wstring& Path) const {
  return FileUri(Path) + "?vfs=" + kCryptVfsName + "&" + kKeyParameter + "=" + std::to_string(FId);
}

std::string FileUri(const std::wstring& Path) {
  static const char kHex[] = "0123456789ABCDEF";
  // A URI names an absolute path.
  wchar_t Full[MAX_PATH * 4];
  DWORD Len = GetFullPathNameW(Path.c_str(), MAX_PATH * 4, Full, nullptr);
  // GetFullPathNameW returns 0 on failure and the needed size when the buffer is too small; in
  // both cases Path is used as given.
  std::wstring Absolute = Len > 0 && Len < MAX_PATH * 4 ? std::wstring(Full, Len) : Path;
  std::string Out = "file:///";
  for (unsigned char c : ToUtf8(Absolute)) {
    if (c == '\\') c = '/';
    bool Keep = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                strchr("/:-._~", c) != nullptr;
    // strchr also finds the terminating zero of its string, so a zero byte would count as kept
    // without the test of c.
    if (c && Keep) {
      Out += static_cast<char>(c);
    } else {
      Out += '%';
      Out += kHex[c >> 4];
      Out += kHex[c & 15];
    }
  }
  return Out;
}
