// COM on the calling thread, and the WMI locator, for the length of one hardware-identity read.
#ifndef INSTALLER_WMI_COM_SCOPE_WIN32_H
#define INSTALLER_WMI_COM_SCOPE_WIN32_H

#include <windows.h>

#include <wbemidl.h>

class ComScope
{
  public:
    ComScope() : locator_(nullptr), initializations_(0) {}
    // Releases the locator and undoes only this scope's own COM initialisations.
    ~ComScope();

    // COM as a multithreaded apartment (S_FALSE counts as success) and the locator in-process. S_OK at
    // once when the locator is held already; else S_OK or the failing call's HRESULT.
    HRESULT Start();

    // The locator, owned by the scope; null until Start succeeds.
    IWbemLocator* Locator() const { return locator_; }

    ComScope(const ComScope&) = delete;
    ComScope& operator=(const ComScope&) = delete;

  private:
    IWbemLocator* locator_;
    int initializations_; // successful CoInitializeEx calls of this scope
};

#endif
