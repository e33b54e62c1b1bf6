// The main of every test program: the session is reset before each test, so
// that no test depends on what the ones before it left.
#include <gtest/gtest.h>

#include "support/session_reset.h"

namespace {

class SessionResetter : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo&) override { test_support::ResetSession(); }
};

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    test_support::SnapshotSession();
    ::testing::UnitTest::GetInstance()->listeners().Append(new SessionResetter);
    return RUN_ALL_TESTS();
}
