/*
 * Wraps service control manager calls so that each returns 0 or a system error and logs its
 * failure. Every operation opens the manager first and then the service through it; the handle
 * objects close both on each way out, the service before the manager. Stop and remove share
 * WithService and differ only in the control call and its log text.
 */
#include "system/ServiceUtils.h"

#include "base/Logger.h"
#include "win/ServiceHandle.h"

using NWindows::CServiceHandle;

namespace {

// Logs Text and the last error's text; gives the error.
DWORD Failed(const std::wstring& Text) {
  // Read before logging, since Log may make system calls that overwrite the last error.
  DWORD Err = GetLastError();
  Log(Text + FormatErrorCode(Err));
  return Err;
}

// Opens the service and does Control with it; the log lines of stop and remove.
template <typename TControl>
DWORD WithService(const std::wstring& ServiceName, const wchar_t* FailedText, TControl Control) {
  CServiceHandle Manager(OpenSCManagerW(nullptr, nullptr, SC_MANAGER_ALL_ACCESS));
  if (!Manager) return Failed(L"OpenSCManager failed ");
  CServiceHandle Service(OpenServiceW(Manager, ServiceName.c_str(), SERVICE_ALL_ACCESS));
  if (!Service) return Failed(L"OpenService failed ");
  // Control reports failure by returning false and must leave the last error set, because Failed
  // reads the code from there.
  if (!Control(Service)) return Failed(FailedText);
  return ERROR_SUCCESS;
}

}  // namespace

DWORD InstallService(const std::wstring& ProgramPath, const std::wstring& ServiceName,
                     const std::wstring& DisplayName, DWORD StartType, DWORD ServiceType) {
  CServiceHandle Manager(OpenSCManagerW(nullptr, nullptr, SC_MANAGER_ALL_ACCESS));
  if (!Manager) return Failed(L"OpenSCManager failed ");
  // Without the quotes, a path such as C:\Program Files\x.exe could be read as the program
  // C:\Program with arguments.
  const std::wstring QuotedPath = L"\"" + ProgramPath + L"\"";
  // The access right applies only to the returned handle, which is used for nothing but the
  // success check. The null account name means LocalSystem.
  CServiceHandle Service(CreateServiceW(Manager, ServiceName.c_str(), DisplayName.c_str(), SERVICE_CHANGE_CONFIG,
                                        ServiceType, StartType, SERVICE_ERROR_NORMAL, QuotedPath.c_str(), nullptr,
                                        nullptr, nullptr, nullptr, nullptr));
  if (!Service) return Failed(L"CreateService failed ");
  return ERROR_SUCCESS;
}

DWORD StartServiceByName(const std::wstring& ServiceName) {
  CServiceHandle Manager(OpenSCManagerW(nullptr, nullptr, SC_MANAGER_ALL_ACCESS));
  if (!Manager) return Failed(L"OpenSCManager failed " + ServiceName + L" ");
  CServiceHandle Service(OpenServiceW(Manager, ServiceName.c_str(), SERVICE_ALL_ACCESS));
  if (!Service) return Failed(L"OpenService failed " + ServiceName + L" ");
  if (!StartServiceW(Service, 0, nullptr)) {
    // Saved first because up to two log calls follow before it is returned.
    DWORD Err = GetLastError();
    if (Err == ERROR_FILE_NOT_FOUND) Log(L"Service name " + ServiceName);
    Log(L"StartService failed " + ServiceName + L" " + FormatErrorCode(Err));
    return Err;
  }
  return ERROR_SUCCESS;
}

DWORD StopService(const std::wstring& ServiceName) {
  return WithService(ServiceName, L"ControlService failed ", [](SC_HANDLE Service) {
    // ControlService requires a status buffer, but its content is not used: success means the stop
    // request was accepted, not that the service has stopped.
    SERVICE_STATUS Status;
    return ControlService(Service, SERVICE_CONTROL_STOP, &Status) != FALSE;
  });
}

DWORD RemoveService(const std::wstring& ServiceName) {
  return WithService(ServiceName, L"DeleteService failed ",
                     [](SC_HANDLE Service) { return DeleteService(Service) != FALSE; });
}
