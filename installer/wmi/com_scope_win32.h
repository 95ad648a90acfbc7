// COM on the calling thread for the length of one scope, and the process-wide WMI locator.
#ifndef INSTALLER_WMI_COM_SCOPE_WIN32_H
#define INSTALLER_WMI_COM_SCOPE_WIN32_H

#include <windows.h>

#include <wbemidl.h>

// The one WMI locator of the process: null until a scope's Start creates it, null again when that
// scope ends. One reference is held.
extern IWbemLocator* g_wbemLocator;

class ComScope
{
  public:
    ComScope();
    // Ends the scope: releases the process-wide locator when it is set, and uninitialises COM when
    // this scope's initialisation succeeded.
    ~ComScope();

    // Initialises COM as a multithreaded apartment (S_FALSE, already initialised, counts as
    // success) and creates the process-wide locator in-process. Returns 0 at once, doing nothing,
    // when the locator is already set. Otherwise 0 on success or the failing call's HRESULT.
    HRESULT Start();

    // The result of the last step of Start; E_UNEXPECTED before any Start has run.
    HRESULT Status() const { return status_; }

    ComScope(const ComScope&) = delete;
    ComScope& operator=(const ComScope&) = delete;

  private:
    HRESULT status_;
    int initializations_; // successful CoInitializeEx calls of this scope
};

#endif
