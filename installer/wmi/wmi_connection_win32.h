// The installer's connection to a local WMI namespace: a services proxy with its security set, and
// the instances of one class.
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

    // Connects through the locator to the namespace, with no user, password, locale, authority or
    // context, and sets the services proxy's security. Returns S_OK on success, else the HRESULT of
    // the name's conversion, ConnectServer or CoSetProxyBlanket unchanged; when the proxy's security
    // cannot be set, the services interface stays held until destruction. E_POINTER without a
    // locator.
    HRESULT Connect(IWbemLocator* locator);

    // Enumerates the instances of the class itself (not of its subclasses), forward only, and
    // returns once WMI has gathered them, so the enumerator may be read without waiting. Returns
    // the HRESULT of the name's conversion or of CreateInstanceEnum unchanged; on success the caller
    // owns the enumerator, on failure it is null. Only after a successful Connect: without services
    // it returns E_UNEXPECTED.
    HRESULT EnumerateInstances(const char* className, IEnumWbemClassObject** enumerator);

    WmiConnection(const WmiConnection&) = delete;
    WmiConnection& operator=(const WmiConnection&) = delete;

  private:
    std::string namespacePath_;
    IWbemServices* services_;
};

#endif
