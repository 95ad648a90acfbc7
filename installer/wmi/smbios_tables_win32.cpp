// The raw SMBIOS tables: each MSSmBios_RawSMBiosTables instance's "SMBiosData" in root\wmi, to the walk.
#include <windows.h>

#include <oleauto.h>
#include <wbemidl.h>

#include "installer/wmi/com_scope_win32.h"
#include "installer/wmi/com_text_win32.h"
#include "installer/wmi/wmi_connection_win32.h"
#include "platform/os.h"

namespace
{

// Releases a COM interface at the end of its scope.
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

[[nodiscard]] static long ArrayUpperBound(const void* context, long* upperBound)
{
    LONG bound = 0;
    HRESULT status = SafeArrayGetUBound(static_cast<SAFEARRAY*>(const_cast<void*>(context)), 1, &bound);
    if (SUCCEEDED(status)) *upperBound = bound;
    return status;
}

[[nodiscard]] static long ArrayElement(const void* context, long index, uint8_t* value)
{
    LONG position = index;
    return SafeArrayGetElement(static_cast<SAFEARRAY*>(const_cast<void*>(context)), &position, value);
}

// One dimension of single bytes: Wine gives "SMBiosData" as VT_NULL, which read as an array would fault.
[[nodiscard]] static bool IsByteArray(const VARIANT* value)
{
    if (V_VT(value) != (VT_ARRAY | VT_UI1) || V_ARRAY(value) == nullptr) return false;
    return SafeArrayGetDim(V_ARRAY(value)) == 1 && SafeArrayGetElemsize(V_ARRAY(value)) == 1;
}

// Skips an instance whose value is unreadable or no byte array; fails, ending the read, only when the
// property's name cannot be converted.
static HRESULT VisitInstance(IWbemClassObject* instance, OsSmbiosTableVisitor visit, void* visitorContext)
{
    VARIANT value;
    VariantInit(&value);
    CIMTYPE type = 0;
    HRESULT status;
    {
        ComText property;
        status = property.Convert("SMBiosData");
        if (FAILED(status)) return status;
        status = instance->Get(property.Get(), 0, &value, &type, nullptr);
    }
    if (FAILED(status)) return S_OK;
    ClearAtEnd clear(&value);
    if (!IsByteArray(&value)) return S_OK;
    OsByteSource table{ArrayUpperBound, ArrayElement, V_ARRAY(&value)};
    visit(&table, visitorContext);
    return S_OK;
}

long OsReadRawSmbiosTables(OsSmbiosTableVisitor visit, void* visitorContext)
{
    // Released in reverse: the enumerator, the connection's services, then the locator and COM.
    ComScope scope;
    HRESULT status = scope.Start();
    if (FAILED(status)) return status;
    WmiConnection connection("root\\wmi");
    status = connection.Connect(scope.Locator());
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
            HRESULT visited = VisitInstance(instance, visit, visitorContext);
            if (FAILED(visited)) return visited;
        }
        instance = nullptr;
        returned = 0;
        status = instances->Next(WBEM_NO_WAIT, 1, &instance, &returned);
    }
    return status;
}
