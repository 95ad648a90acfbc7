// One connection to a local WMI namespace: its services proxy and the instances of one class.
#ifndef INSTALLER_WMI_WMI_CONNECTION_WIN32_H
#define INSTALLER_WMI_WMI_CONNECTION_WIN32_H

#include <windows.h>

#include <wbemidl.h>

#include <string>

class WmiConnection
{
  public:
    // An empty path stands for "root\\cimv2".
    explicit WmiConnection(std::string namespacePath);
    // Releases the services interface, in every state.
    ~WmiConnection();

    // Connects through the locator to the namespace, with no user, password, locale, authority or
    // context, and sets the services proxy's security. Returns 0 on success, else the HRESULT of
    // ConnectServer or CoSetProxyBlanket unchanged; when the proxy's security cannot be set, the
    // services interface stays held until destruction. E_POINTER without a locator.
    HRESULT Connect(IWbemLocator* locator);

    // Enumerates the instances of the class itself (not of its subclasses), forward only, and
    // returns once WMI has gathered them, so the enumerator may be read without waiting. Returns
    // the HRESULT of CreateInstanceEnum unchanged; on success the caller owns the enumerator, on
    // failure it is null. Only after a successful Connect: without services it returns E_UNEXPECTED.
    HRESULT EnumerateInstances(std::string className, IEnumWbemClassObject** enumerator);

    // The result of the last step of Connect or EnumerateInstances; E_UNEXPECTED before either.
    HRESULT Status() const { return status_; }
    const char* NamespacePath() const { return namespacePath_.c_str(); }
    IWbemServices* Services() const { return services_; }

    WmiConnection(const WmiConnection&) = delete;
    WmiConnection& operator=(const WmiConnection&) = delete;

  private:
    HRESULT status_;
    std::string namespacePath_;
    IWbemServices* services_;
};

#endif
