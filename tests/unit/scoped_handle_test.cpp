// The scoped owner of a seam handle: a handle handed from owner to owner is closed once, by the owner
// that holds it last, and an owner given another handle closes the one it held. (That a failed close
// is told is seen in the service control's tests: the manager handle that will not close.)
#include <utility>

#include "platform/scoped_handle.h"
#include "tests/unit/machine_test.h"

namespace
{

OsKey OpenSoftware()
{
    OsKey key = nullptr;
    EXPECT_EQ(OsRegOpenKeyEx(OS_HKEY_LOCAL_MACHINE, "SOFTWARE", 0, OS_KEY_READ, &key), OS_ERROR_SUCCESS);
    return key;
}

using ScopedHandleTest = MachineTest;

TEST_F(ScopedHandleTest, EachKeyIsClosedOnceByItsLastOwner)
{
    fake::AddKey("SOFTWARE");
    {
        ScopedRegistryKey first(OpenSoftware());
        ScopedRegistryKey moved(std::move(first));
        EXPECT_FALSE(first.IsValid());
        ScopedRegistryKey second(OpenSoftware());
        EXPECT_EQ(fake::OpenKeyCount(), 2);
        second = std::move(moved); // closes the key second held
        EXPECT_EQ(fake::OpenKeyCount(), 1);
        EXPECT_TRUE(second.Close());
        EXPECT_EQ(fake::OpenKeyCount(), 0);
        // Closing again, and the owners' ends, close nothing more: a second RegCloseKey of the same
        // key would fail, and on Windows could close a key another owner has been given since.
        EXPECT_TRUE(second.Close());
    }
    EXPECT_EQ(fake::OpenKeyCount(), 0);
}

} // namespace
