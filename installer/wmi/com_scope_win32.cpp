/*
 * Starts COM on the calling thread, then creates the WMI locator; the destructor releases the
 * locator before undoing the scope's COM initialisations.
 */
#include "installer/wmi/com_scope_win32.h"

#include <objbase.h>

ComScope::~ComScope()
{
    if (locator_ != nullptr) locator_->Release();
    for (; initializations_ > 0; --initializations_)
        CoUninitialize();
}

HRESULT ComScope::Start()
{
    if (locator_ != nullptr) return S_OK;
    HRESULT status = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    if (FAILED(status)) return status;
    // Counted even on S_FALSE, so the destructor balances every successful call.
    ++initializations_;
    status = CoCreateInstance(CLSID_WbemLocator, nullptr, CLSCTX_INPROC_SERVER, IID_IWbemLocator,
                              reinterpret_cast<void**>(&locator_));
    if (FAILED(status)) {
        locator_ = nullptr;
        return status;
    }
    return S_OK;
}
