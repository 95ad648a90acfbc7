#include "installer/wmi/wmi_connection_win32.h"

#include <objbase.h>

#include <utility>

#include "installer/wmi/com_text_win32.h"

WmiConnection::WmiConnection(std::string namespacePath)
    : status_(E_UNEXPECTED),
      namespacePath_(namespacePath.empty() ? std::string("root\\cimv2") : std::move(namespacePath)), services_(nullptr)
{
}

WmiConnection::~WmiConnection()
{
    if (services_ != nullptr) {
        services_->Release();
        services_ = nullptr;
    }
}

HRESULT WmiConnection::Connect(IWbemLocator* locator)
{
    if (locator == nullptr) {
        status_ = E_POINTER;
        return status_;
    }
    if (services_ != nullptr) {
        services_->Release();
        services_ = nullptr;
    }
    {
        ComText path(namespacePath_.c_str());
        status_ = locator->ConnectServer(path.Get(), nullptr, nullptr, nullptr, 0, nullptr, nullptr, &services_);
    }
    if (FAILED(status_)) {
        services_ = nullptr;
        return status_;
    }
    status_ = CoSetProxyBlanket(services_, RPC_C_AUTHN_WINNT, RPC_C_AUTHZ_NONE, nullptr, RPC_C_AUTHN_LEVEL_CALL,
                                RPC_C_IMP_LEVEL_IMPERSONATE, nullptr, EOAC_NONE);
    if (FAILED(status_)) return status_;
    return S_OK;
}

HRESULT WmiConnection::EnumerateInstances(std::string className, IEnumWbemClassObject** enumerator)
{
    *enumerator = nullptr;
    if (services_ == nullptr) {
        status_ = E_UNEXPECTED;
        return status_;
    }
    {
        ComText name(className.c_str());
        status_ =
            services_->CreateInstanceEnum(name.Get(), WBEM_FLAG_FORWARD_ONLY | WBEM_FLAG_SHALLOW, nullptr, enumerator);
    }
    if (FAILED(status_)) *enumerator = nullptr;
    return status_;
}
