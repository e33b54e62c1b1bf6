// What the tool says of a failing status of the record manager: a full
// disk is named as such, not left as a number.
#include <gtest/gtest.h>

#include "installation.h"
#include "recman/record_manager.h"

namespace {

TEST(StatusText, NamesTheCauseOfAFailedWrite) {
    const struct {
        std::int16_t status;
        const char* text;
    } cases[] = {
        {kRmDiskFull, "the disk is full (status 18)"},
        {kRmIoError, "reading or writing the data file failed (status 2)"},
        {kRmAccessDenied, "no permission to write the data file (status 46)"},
        {kRmFileLocked, "another program holds the data file (status 85)"},
        {kRmNotOurFile, "status 30"},
    };
    for (const auto& c : cases) EXPECT_EQ(StatusText(c.status), c.text) << c.status;
}

}  // namespace
