// A local WMI namespace: a services proxy with its security set, and one class's instances.
#ifndef INSTALLER_WMI_WMI_CONNECTION_WIN32_H
#define INSTALLER_WMI_WMI_CONNECTION_WIN32_H

#include <windows.h>

#include <wbemidl.h>

#include <string>

class WmiConnection
{
  public:
    explicit WmiConnection(const char* namespacePath) : namespacePath_(namespacePath), services_(nullptr) {}
    // Releases the services interface, in every state.
    ~WmiConnection();

    // No user, password, locale, authority or context; then the proxy's security. S_OK, or the HRESULT
    // of the conversion, ConnectServer or CoSetProxyBlanket (services then still held); E_POINTER
    // without a locator.
    HRESULT Connect(IWbemLocator* locator);

    // The class's own instances (no subclasses), forward only, gathered before it returns. The HRESULT
    // of the conversion or CreateInstanceEnum; the caller owns the enumerator, null on failure.
    // E_UNEXPECTED before a successful Connect.
    HRESULT EnumerateInstances(const char* className, IEnumWbemClassObject** enumerator);

    WmiConnection(const WmiConnection&) = delete;
    WmiConnection& operator=(const WmiConnection&) = delete;

  private:
    std::string namespacePath_;
    IWbemServices* services_;
};

#endif
