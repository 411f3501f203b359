#pragma once
// Registering, starting, stopping and deleting a service through the service control
// manager. Each operation opens and closes its own handles, logs what failed, and
// gives 0 or the system error of the call that failed.
#include <windows.h>

#include <string>

// Registers an automatically started service of its own process under LocalSystem;
// ProgramPath is registered in double quotes, so blanks in it are safe.
DWORD InstallService(const std::wstring& ProgramPath, const std::wstring& ServiceName,
                     const std::wstring& DisplayName, DWORD StartType, DWORD ServiceType);
// Starts an installed service and does not wait for it to run.
DWORD StartServiceByName(const std::wstring& ServiceName);
// Asks a service to stop and does not wait for it.
DWORD StopService(const std::wstring& ServiceName);
// Deletes a service; the service manager removes it once it has stopped and every
// handle to it is closed.
DWORD RemoveService(const std::wstring& ServiceName);
