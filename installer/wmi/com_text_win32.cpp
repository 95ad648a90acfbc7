#include "installer/wmi/com_text_win32.h"

// The error of a failed conversion; never a success code, even when the thread's last error is 0.
static HRESULT ConversionError(DWORD lastError) { return lastError != 0 ? HRESULT_FROM_WIN32(lastError) : E_FAIL; }

HRESULT ComText::Convert(const char* text)
{
    SysFreeString(text_);
    text_ = nullptr;
    if (text == nullptr) text = "";
    int length = MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0);
    if (length == 0) return ConversionError(GetLastError());
    // length counts the terminating NUL; the BSTR holds one of its own beyond its length.
    text_ = SysAllocStringLen(nullptr, static_cast<UINT>(length - 1));
    if (text_ == nullptr) return E_OUTOFMEMORY;
    if (MultiByteToWideChar(CP_ACP, 0, text, -1, text_, length) == 0) {
        DWORD lastError = GetLastError();
        SysFreeString(text_);
        text_ = nullptr;
        return ConversionError(lastError);
    }
    return S_OK;
}
