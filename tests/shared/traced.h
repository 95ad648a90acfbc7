// Calls of test helpers that check with EXPECT_ or ASSERT_, for the unit and the end-to-end tests.
#ifndef TESTS_SHARED_TRACED_H
#define TESTS_SHARED_TRACED_H

#include <gtest/gtest.h>

// A failure inside a helper is reported at the helper's own line, which does not say which test or
// case called it. TRACED(call) makes the call under a trace holding the file and line of the call and
// the call's text, so that the failure names the caller as well. It gives back what the call gives:
//     TRACED(ExpectNothingRead(id));
//     auto values = TRACED(Drive({"identity"}));
#define TRACED(...)                                                                                                    \
    [&] {                                                                                                              \
        SCOPED_TRACE(#__VA_ARGS__);                                                                                    \
        return __VA_ARGS__;                                                                                            \
    }()

#endif
