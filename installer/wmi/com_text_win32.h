// The names the installer hands to WMI (namespace, class, property), held as narrow text and
// converted to a BSTR for the one call that takes each.
#ifndef INSTALLER_WMI_COM_TEXT_WIN32_H
#define INSTALLER_WMI_COM_TEXT_WIN32_H

#include <windows.h>

#include <oleauto.h>

// A BSTR holding a narrow text converted through the ANSI code page. The BSTR is freed when the
// object goes, on every path.
class ComText
{
  public:
    ComText() : text_(nullptr) {}
    ~ComText() { SysFreeString(text_); }

    // Converts text (null converts to the empty string). Returns S_OK, E_OUTOFMEMORY when the BSTR
    // cannot be allocated, or HRESULT_FROM_WIN32 of the thread's last error when the code-page
    // conversion fails; on failure Get() is null.
    HRESULT Convert(const char* text);
    BSTR Get() const { return text_; }

    ComText(const ComText&) = delete;
    ComText& operator=(const ComText&) = delete;

  private:
    BSTR text_;
};

#endif
