// The engine's conformance tests run on both storages: a StorageTest suite
// is instantiated for the SQLite files and for the test server. Without a
// test server (LUDRAKEN_TEST_DATABASE, set by scripts/pg-cluster.sh) the
// server instances are skipped. On the server every test has a schema of
// its own, dropped at its end; the lock holder program finds the storage in
// RECMAN_HOLDER_SERVER and RECMAN_HOLDER_SCHEMA.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "recman_fixture.h"
#include "server_sql.h"

namespace recman_test {

enum class Storage { kFiles, kServer };

inline void PrintTo(Storage storage, std::ostream* out) {
    *out << (storage == Storage::kFiles ? "files" : "server");
}

inline std::string StorageName(const ::testing::TestParamInfo<Storage>& info) {
    return info.param == Storage::kFiles ? "Files" : "Server";
}

class StorageTest : public EngineTest, public ::testing::WithParamInterface<Storage> {
  protected:
    void SetUp() override {
        ::unsetenv("RECMAN_HOLDER_SERVER");
        ::unsetenv("RECMAN_HOLDER_SCHEMA");
        SetRecordServer("");
        if (GetParam() == Storage::kFiles) return;
        server_ = TestServer();
        if (server_.empty()) GTEST_SKIP() << "no test server: run under scripts/pg-cluster.sh";
        static int count = 0;
        schema_ = "recman_test_" + std::to_string(::getpid()) + "_" + std::to_string(++count);
        ServerSql(server_, "DROP SCHEMA IF EXISTS " + schema_ + " CASCADE");
        SetRecordServer(server_, schema_);
        ::setenv("RECMAN_HOLDER_SERVER", server_.c_str(), 1);
        ::setenv("RECMAN_HOLDER_SCHEMA", schema_.c_str(), 1);
    }
    void TearDown() override {
        EngineTest::TearDown();
        SetRecordServer("");
        if (!schema_.empty()) ServerSql(server_, "DROP SCHEMA IF EXISTS " + schema_ + " CASCADE");
        ::unsetenv("RECMAN_HOLDER_SERVER");
        ::unsetenv("RECMAN_HOLDER_SCHEMA");
    }
    bool OnServer() const { return GetParam() == Storage::kServer; }

    // The kernel drops a process's file locks as it ends; the server drops a
    // session's locks a moment after it notices the connection closed. A
    // call that needs another process to have let go is asked again, on the
    // server, for a while; the last status.
    template <typename Call>
    std::int16_t AfterRelease(Call call) {
        std::int16_t status = call();
        for (int i = 0; i < 250 && status != 0 && OnServer(); ++i) {
            ::usleep(20 * 1000);
            status = call();
        }
        return status;
    }

    std::string server_;
    std::string schema_;
};

}  // namespace recman_test
