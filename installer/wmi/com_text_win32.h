// Narrow (ANSI) names handed to COM as BSTRs, one call at a time.
#ifndef INSTALLER_WMI_COM_TEXT_WIN32_H
#define INSTALLER_WMI_COM_TEXT_WIN32_H

#include <windows.h>

#include <oleauto.h>

// Raised when a name cannot be converted: status is E_OUTOFMEMORY when the BSTR cannot be
// allocated, or HRESULT_FROM_WIN32 of the thread's last error when the code-page conversion fails.
struct ComTextError {
    HRESULT status;
};

// A BSTR holding a narrow text converted through the ANSI code page; a null text converts to the
// empty string. The BSTR is freed when the object goes, on every path. Construction raises
// ComTextError when the conversion fails.
class ComText
{
  public:
    explicit ComText(const char* text);
    ~ComText();
    BSTR Get() const { return text_; }

    ComText(const ComText&) = delete;
    ComText& operator=(const ComText&) = delete;

  private:
    BSTR text_;
};

#endif
