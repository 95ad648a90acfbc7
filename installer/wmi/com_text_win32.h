// Narrow WMI names (namespace, class, property) as a BSTR for the one call that takes each.
#ifndef INSTALLER_WMI_COM_TEXT_WIN32_H
#define INSTALLER_WMI_COM_TEXT_WIN32_H

#include <windows.h>

#include <oleauto.h>

// A narrow text as a BSTR, through the ANSI code page; freed when the object goes.
class ComText
{
  public:
    ComText() : text_(nullptr) {}
    ~ComText() { SysFreeString(text_); }

    // Null converts to "". S_OK, E_OUTOFMEMORY, or HRESULT_FROM_WIN32 of the last error when the
    // conversion fails; on failure Get() is null.
    HRESULT Convert(const char* text);
    BSTR Get() const { return text_; }

    ComText(const ComText&) = delete;
    ComText& operator=(const ComText&) = delete;

  private:
    BSTR text_;
};

#endif
