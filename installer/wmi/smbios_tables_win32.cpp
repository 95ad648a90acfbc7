// The raw SMBIOS tables of the machine, as WMI gives them: the "SMBiosData" byte array of every
// instance of MSSmBios_RawSMBiosTables in root\wmi, each read one element at a time.
#include <windows.h>

#include <oleauto.h>
#include <wbemidl.h>

#include "installer/wmi/com_scope_win32.h"
#include "installer/wmi/com_text_win32.h"
#include "installer/wmi/wmi_connection_win32.h"
#include "platform/os.h"

namespace
{

// Releases a COM interface when it goes out of scope, on every path.
class ReleaseAtEnd
{
  public:
    explicit ReleaseAtEnd(IUnknown* object) : object_(object) {}
    ~ReleaseAtEnd()
    {
        if (object_ != nullptr) object_->Release();
    }
    ReleaseAtEnd(const ReleaseAtEnd&) = delete;
    ReleaseAtEnd& operator=(const ReleaseAtEnd&) = delete;

  private:
    IUnknown* object_;
};

// Clears a VARIANT when it goes out of scope.
class ClearAtEnd
{
  public:
    explicit ClearAtEnd(VARIANT* value) : value_(value) {}
    ~ClearAtEnd() { VariantClear(value_); }
    ClearAtEnd(const ClearAtEnd&) = delete;
    ClearAtEnd& operator=(const ClearAtEnd&) = delete;

  private:
    VARIANT* value_;
};

} // namespace

static long ArrayUpperBound(const void* context, long* upperBound)
{
    LONG bound = 0;
    HRESULT status = SafeArrayGetUBound(static_cast<SAFEARRAY*>(const_cast<void*>(context)), 1, &bound);
    if (SUCCEEDED(status)) *upperBound = bound;
    return status;
}

static long ArrayElement(const void* context, long index, uint8_t* value)
{
    LONG position = index;
    return SafeArrayGetElement(static_cast<SAFEARRAY*>(const_cast<void*>(context)), &position, value);
}

// A one-dimensional array of single bytes; anything else (VT_NULL among others) is no table.
static bool IsByteArray(const VARIANT* value)
{
    if (V_VT(value) != (VT_ARRAY | VT_UI1) || V_ARRAY(value) == nullptr) return false;
    return SafeArrayGetDim(V_ARRAY(value)) == 1 && SafeArrayGetElemsize(V_ARRAY(value)) == 1;
}

// Hands the "SMBiosData" array of one instance to visit; an instance whose value cannot be read, or
// is not an array of bytes, is skipped.
static void VisitInstance(IWbemClassObject* instance, OsSmbiosTableVisitor visit, void* visitorContext)
{
    VARIANT value;
    VariantInit(&value);
    CIMTYPE type = 0;
    HRESULT status;
    {
        ComText property("SMBiosData");
        status = instance->Get(property.Get(), 0, &value, &type, nullptr);
    }
    if (FAILED(status)) return;
    ClearAtEnd clear(&value);
    if (!IsByteArray(&value)) return;
    OsByteSource table{ArrayUpperBound, ArrayElement, V_ARRAY(&value)};
    visit(&table, visitorContext);
}

static long ReadTables(OsSmbiosTableVisitor visit, void* visitorContext)
{
    ComScope scope;
    HRESULT status = scope.Start();
    if (FAILED(status)) return status;
    WmiConnection connection("root\\wmi");
    status = connection.Connect(g_wbemLocator);
    if (FAILED(status)) return status;
    IEnumWbemClassObject* instances = nullptr;
    status = connection.EnumerateInstances("MSSmBios_RawSMBiosTables", &instances);
    if (FAILED(status)) return status;
    ReleaseAtEnd releaseInstances(instances);

    IWbemClassObject* instance = nullptr;
    ULONG returned = 0;
    status = instances->Next(WBEM_NO_WAIT, 1, &instance, &returned);
    while (returned != 0 && instance != nullptr) {
        {
            ReleaseAtEnd releaseInstance(instance);
            VisitInstance(instance, visit, visitorContext);
        }
        instance = nullptr;
        returned = 0;
        status = instances->Next(WBEM_NO_WAIT, 1, &instance, &returned);
    }
    return status;
}

long OsReadRawSmbiosTables(OsSmbiosTableVisitor visit, void* visitorContext)
{
    // A name that cannot be converted ends the read; the scope has ended (locator released, COM
    // uninitialised) by the time the error is caught here.
    try {
        return ReadTables(visit, visitorContext);
    } catch (const ComTextError& error) {
        return error.status;
    }
}
