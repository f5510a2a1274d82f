// A Status as a test assertion: success, or the failure with its reason.
#pragma once

#include "base/status.h"

#include <gtest/gtest.h>

inline testing::AssertionResult is_ok(const Status& status) {
    if (status.ok()) return testing::AssertionSuccess();
    return testing::AssertionFailure() << status.error;
}
