#include "system/ChangeRights.h"

#include "base/TrustedOwner.h"
#include "system/FolderChain.h"
#include "win/FileSecurity.h"

namespace {

// Rights that remove, rename or replace what a path through a folder names, or give them.
constexpr ACCESS_MASK kRemoveRights = DELETE | FILE_DELETE_CHILD | WRITE_DAC | WRITE_OWNER | GENERIC_ALL;
// Rights that add an entry to a folder.
constexpr ACCESS_MASK kAddRights = FILE_ADD_FILE | FILE_ADD_SUBDIRECTORY | GENERIC_WRITE;

}  // namespace

bool LetsOthersChange(PSECURITY_DESCRIPTOR Descriptor, bool HoldsLastName) {
  PSID Owner = nullptr;
  PACL Dacl = nullptr;
  BOOL Present = FALSE, Defaulted = FALSE;
  if (!Descriptor || !GetSecurityDescriptorOwner(Descriptor, &Owner, &Defaulted) || !Owner ||
      !IsTrustedOwnerButSessionUser(Owner))
    return true;
  // Without a DACL, or with a NULL one, everyone may do everything.
  if (!GetSecurityDescriptorDacl(Descriptor, &Present, &Dacl, &Defaulted) || !Present || !Dacl) return true;
  const ACCESS_MASK Counted = kRemoveRights | (HoldsLastName ? kAddRights : 0);
  for (DWORD I = 0; I < Dacl->AceCount; ++I) {
    ACE_HEADER* Ace = nullptr;
    if (!GetAce(Dacl, I, reinterpret_cast<void**>(&Ace))) return true;
    if (Ace->AceFlags & INHERIT_ONLY_ACE) continue;
    switch (Ace->AceType) {
      case ACCESS_ALLOWED_ACE_TYPE:
      case ACCESS_ALLOWED_CALLBACK_ACE_TYPE: {
        auto* Allowed = reinterpret_cast<ACCESS_ALLOWED_ACE*>(Ace);
        if ((Allowed->Mask & Counted) && !IsTrustedOwnerButSessionUser(&Allowed->SidStart)) return true;
        break;
      }
      case ACCESS_ALLOWED_OBJECT_ACE_TYPE:
      case ACCESS_ALLOWED_CALLBACK_OBJECT_ACE_TYPE:
        // Not used on files: whom it names is not read, what it allows counts.
        if (reinterpret_cast<ACCESS_ALLOWED_OBJECT_ACE*>(Ace)->Mask & Counted) return true;
        break;
      default:
        break;
    }
  }
  return false;
}

bool OnlyTrustedMayChange(const TFolderChain& Place, bool FreedName) {
  if (!Place.IsOpen()) return false;
  for (size_t Level = 0; Level < Place.Depth(); ++Level) {
    NWindows::CFileSecurity Security;
    if (Security.Read(Place.At(Level).Entry.Get()) != ERROR_SUCCESS ||
        LetsOthersChange(Security.Get(), FreedName && Level + 1 == Place.Depth()))
      return false;
  }
  return true;
}

bool MayMoveAtRestart(const std::wstring& From, const std::wstring& To) {
  TFolderChain Source, Target;
  return Source.Open(From) == ERROR_SUCCESS && OnlyTrustedMayChange(Source) && Target.Open(To) == ERROR_SUCCESS &&
         OnlyTrustedMayChange(Target, false);
}
