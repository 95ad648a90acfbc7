// A handle of the seam that closes itself: held by one owner at a time, closed when that owner ends,
// so no path through a function can leave it open.
#ifndef PLATFORM_SCOPED_HANDLE_H
#define PLATFORM_SCOPED_HANDLE_H

#include "platform/os.h"

// Traits name the handle type, its null value and how to close one.
template <typename Traits> class ScopedHandle
{
  public:
    using Handle = typename Traits::Handle;

    ScopedHandle() = default;
    explicit ScopedHandle(Handle handle) : handle_(handle) {}
    ~ScopedHandle() { Close(); }
    ScopedHandle(const ScopedHandle&) = delete;
    ScopedHandle& operator=(const ScopedHandle&) = delete;
    ScopedHandle(ScopedHandle&& other) noexcept : handle_(other.Take()) {}
    ScopedHandle& operator=(ScopedHandle&& other) noexcept
    {
        if (this != &other) {
            Close();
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
    void Close()
    {
        if (IsValid()) Traits::Close(handle_);
        handle_ = Traits::Null();
    }

  private:
    Handle handle_ = Traits::Null();
};

// A process, thread or mutex handle (CloseHandle). Closing keeps the last error of the call before,
// so an error read after the owner ends is still that call's own: the seam's CloseHandle leaves it
// alone on success.
struct KernelHandleTraits {
    using Handle = OsHandle;
    static Handle Null() { return nullptr; }
    static void Close(Handle handle) { (void)OsCloseHandle(handle); }
};
using ScopedKernelHandle = ScopedHandle<KernelHandleTraits>;

#endif
