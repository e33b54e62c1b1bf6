// Data on a server: the installation's server setting reaches the record
// manager, and a server that cannot be reached, at open or while records
// are read, ends the program after a box naming the server and the error.
#include <gtest/gtest.h>

#include <cstring>

#include "data/record_ops.h"
#include "data_fixture.h"
#include "recman/server_proxy.h"
#include "recman/server_sql.h"

using namespace data_test;

namespace {

FileSpec ReceiptSpec() {
    return MakeSpec(44, {{{0, 9, kSegDuplicates}}});
}

class ServerData : public DataTest {
  protected:
    void TearDown() override {
        DataTest::TearDown();
        DataServer.clear();
        DataSchema.clear();
        SetRecordServer("");
        if (!schema_.empty()) {
            recman_test::ServerSql(recman_test::TestServer(),
                                   "DROP SCHEMA IF EXISTS " + schema_ + " CASCADE");
        }
    }
    std::string schema_;
};

const struct {
    const char* language;
    const char* message;
} kLanguages[] = {
    {"CAT", "NO ES POT ACCEDIR AL SERVIDOR DE DADES "},
    {"SPA", "NO SE PUEDE ACCEDER AL SERVIDOR DE DATOS "},
    {"GLG", "NOM SE PODE ACEDER AO SERVIDOR DE DADOS "},
    {"OCI", "NON SE P\xE3T ACCEDIR ATH SERVIDOR DE DONADES "},
};

TEST_F(ServerData, UnreachableServerAtOpenNamesTheServer) {
    // A socket directory that does not exist: no server answers there.
    const std::string host = root_.string() + "/no-server";
    DataServer = "host=" + host + " dbname=office";
    for (const auto& language : kLanguages) {
        StartVirtualConsole();
        seen = Seen{};
        LanguageCode = language.language;
        char record[44];
        std::int16_t status = -1;
        OpenDataFile(kReceiptsFile, RootDir + "DADES\\CobramV", record, status);
        EXPECT_EQ(status, kRmServerUnavailable) << language.language;
        ASSERT_EQ(seen.ends.size(), 1u) << language.language;
        const Text expected = Text(language.message) + host + "/office (";
        EXPECT_EQ(seen.ends[0].rfind(expected, 0), 0u) << seen.ends[0];
        EXPECT_EQ(seen.ends[0].back(), ')') << seen.ends[0];
        EXPECT_EQ(seen.screen_at_key_wait.size(), 1u) << "the box waited for a key";
        EXPECT_LT(FindFileSlot(kReceiptsFile), 0) << language.language;
    }
    EXPECT_FALSE(Exists("DADES/CobramV.dat")) << "no file was made instead";
}

TEST_F(ServerData, ServerLostWhileReadingEndsTheProgram) {
    const std::string server = recman_test::TestServer();
    if (server.empty()) GTEST_SKIP() << "no test server: run under scripts/pg-cluster.sh";
    recman_test::ServerProxy proxy(server);
    schema_ = "data_test_" + std::to_string(::getpid());
    DataServer = proxy.Server();
    DataSchema = schema_;
    // The file is made on the server from its dictionary, as on the disk.
    WriteDictionary("CobramV", FileSpecBuffer(ReceiptSpec()));
    char record[44];
    std::int16_t status = -1;
    OpenDataFile(kReceiptsFile, RootDir + "DADES\\CobramV", record, status);
    ASSERT_EQ(status, 0);
    EXPECT_FALSE(Exists("DADES/CobramV.dat"));
    ReadByKey(kReceiptsFile, 0, Text(9, '\0'), 1, status);
    EXPECT_EQ(status, kRmEndOfFile);
    EXPECT_TRUE(seen.ends.empty());

    proxy.Stop();
    // The read's first call to the record manager (the key's length) meets
    // the lost server; when the end hook returns, the read has failed.
    ReadByKey(kReceiptsFile, 0, Text(9, '\0'), 1, status);
    EXPECT_NE(status, 0);
    ASSERT_EQ(seen.ends.size(), 1u);
    const Text prefix = "NO ES POT ACCEDIR AL SERVIDOR DE DADES " + proxy.Server().substr(5, 24);
    EXPECT_EQ(seen.ends[0].rfind(prefix, 0), 0u) << seen.ends[0];
    EXPECT_NE(seen.ends[0].find("/ludraken ("), Text::npos) << seen.ends[0];
    EXPECT_LT(FindFileSlot(kReceiptsFile), 0) << "the data files were closed";
}

}  // namespace
