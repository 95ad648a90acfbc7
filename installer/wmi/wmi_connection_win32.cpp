/*
 * Connects a locator to the namespace given at construction and sets the proxy's security, then
 * enumerates one class's instances through the held services; Connect must succeed before
 * EnumerateInstances.
 */
#include "installer/wmi/wmi_connection_win32.h"

#include <objbase.h>

#include "installer/wmi/com_text_win32.h"

WmiConnection::~WmiConnection()
{
    if (services_ != nullptr) services_->Release();
}

HRESULT WmiConnection::Connect(IWbemLocator* locator)
{
    if (locator == nullptr) return E_POINTER;
    // A second Connect drops the earlier services, so a failed ConnectServer leaves none held.
    if (services_ != nullptr) {
        services_->Release();
        services_ = nullptr;
    }
    HRESULT status;
    {
        ComText path;
        status = path.Convert(namespacePath_.c_str());
        if (FAILED(status)) return status;
        status = locator->ConnectServer(path.Get(), nullptr, nullptr, nullptr, 0, nullptr, nullptr, &services_);
    }
    if (FAILED(status)) {
        services_ = nullptr;
        return status;
    }
    // Impersonation with per-call authentication; when this fails, the services stay held and the
    // destructor releases them.
    status = CoSetProxyBlanket(services_, RPC_C_AUTHN_WINNT, RPC_C_AUTHZ_NONE, nullptr, RPC_C_AUTHN_LEVEL_CALL,
                               RPC_C_IMP_LEVEL_IMPERSONATE, nullptr, EOAC_NONE);
    if (FAILED(status)) return status;
    return S_OK;
}

HRESULT WmiConnection::EnumerateInstances(const char* className, IEnumWbemClassObject** enumerator)
{
    *enumerator = nullptr;
    if (services_ == nullptr) return E_UNEXPECTED;
    ComText name;
    HRESULT status = name.Convert(className);
    if (FAILED(status)) return status;
    status = services_->CreateInstanceEnum(name.Get(), WBEM_FLAG_FORWARD_ONLY | WBEM_FLAG_SHALLOW, nullptr, enumerator);
    if (FAILED(status)) *enumerator = nullptr;
    return status;
}
