// A seam handle with one owner at a time, closed when that owner ends, so no path leaves it open.
#ifndef PLATFORM_SCOPED_HANDLE_H
#define PLATFORM_SCOPED_HANDLE_H

#include "platform/os.h"

// Traits name the handle type, its null value and how to close one (true when the close succeeded).
template <typename Traits> class ScopedHandle
{
  public:
    using Handle = typename Traits::Handle;

    ScopedHandle() = default;
    explicit ScopedHandle(Handle handle) : handle_(handle) {}
    ~ScopedHandle() { (void)Close(); }
    ScopedHandle(const ScopedHandle&) = delete;
    ScopedHandle& operator=(const ScopedHandle&) = delete;
    ScopedHandle(ScopedHandle&& other) noexcept : handle_(other.Take()) {}
    ScopedHandle& operator=(ScopedHandle&& other) noexcept
    {
        if (this != &other) {
            (void)Close();
            handle_ = other.Take();
        }
        return *this;
    }

    [[nodiscard]] bool IsValid() const { return handle_ != Traits::Null(); }
    [[nodiscard]] Handle Get() const { return handle_; }
    // Hands the handle away: the caller closes it.
    [[nodiscard]] Handle Take()
    {
        Handle handle = handle_;
        handle_ = Traits::Null();
        return handle;
    }
    // Closes now, for a caller that acts on the result; holding none counts as success.
    [[nodiscard]] bool Close()
    {
        if (!IsValid()) return true;
        bool closed = Traits::Close(handle_);
        handle_ = Traits::Null();
        return closed;
    }

  private:
    Handle handle_ = Traits::Null();
};

// A process, thread or mutex. A successful close keeps the last error, so an error read after the
// owner ends is still that of the call before.
struct KernelHandleTraits {
    using Handle = OsHandle;
    static Handle Null() { return nullptr; }
    static bool Close(Handle handle) { return OsCloseHandle(handle) != 0; }
};
using ScopedKernelHandle = ScopedHandle<KernelHandleTraits>;

// A key opened below a root; predefined roots such as OS_HKEY_LOCAL_MACHINE are never held.
struct RegistryKeyTraits {
    using Handle = OsKey;
    static Handle Null() { return nullptr; }
    static bool Close(Handle key) { return OsRegCloseKey(key) == OS_ERROR_SUCCESS; }
};
using ScopedRegistryKey = ScopedHandle<RegistryKeyTraits>;

// The Service Control Manager or a service opened through it (CloseServiceHandle).
struct ServiceHandleTraits {
    using Handle = OsScHandle;
    static Handle Null() { return nullptr; }
    static bool Close(Handle handle) { return OsCloseServiceHandle(handle) != 0; }
};
using ScopedServiceHandle = ScopedHandle<ServiceHandleTraits>;

#endif
