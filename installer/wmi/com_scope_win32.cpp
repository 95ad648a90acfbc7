#include "installer/wmi/com_scope_win32.h"

#include <objbase.h>

IWbemLocator* g_wbemLocator = nullptr;

ComScope::ComScope() : status_(E_UNEXPECTED), initializations_(0) {}

ComScope::~ComScope()
{
    if (g_wbemLocator != nullptr) {
        g_wbemLocator->Release();
        g_wbemLocator = nullptr;
    }
    for (; initializations_ > 0; --initializations_)
        CoUninitialize();
}

HRESULT ComScope::Start()
{
    if (g_wbemLocator != nullptr) return S_OK;
    status_ = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    if (FAILED(status_)) return status_;
    ++initializations_;
    status_ = CoCreateInstance(CLSID_WbemLocator, nullptr, CLSCTX_INPROC_SERVER, IID_IWbemLocator,
                               reinterpret_cast<void**>(&g_wbemLocator));
    if (FAILED(status_)) {
        g_wbemLocator = nullptr;
        return status_;
    }
    status_ = S_OK;
    return S_OK;
}
