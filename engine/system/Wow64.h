#pragma once
// The WOW64 file-system redirection of the calling thread. A 32-bit copy of the
// scanner on 64-bit Windows would otherwise see SysWOW64 in place of System32.
// On systems and processes without redirection both calls do nothing and give false.

bool DisableWow64FsRedirection(void*& OldValue);
bool RevertWow64FsRedirection(void* OldValue);

// Redirection off for this thread for the scope's life, put back at its end.
class TWow64RedirectionOff {
public:
  TWow64RedirectionOff() { FDisabled = DisableWow64FsRedirection(FOldValue); }
  ~TWow64RedirectionOff() {
    if (FDisabled) RevertWow64FsRedirection(FOldValue);
  }
  TWow64RedirectionOff(const TWow64RedirectionOff&) = delete;
  TWow64RedirectionOff& operator=(const TWow64RedirectionOff&) = delete;
  bool Disabled() const { return FDisabled; }

private:
  void* FOldValue = nullptr;
  bool FDisabled = false;
};
