// Statements the engine tests run on the test server themselves: making a
// schema go away, damaging a table, ending another session. Only the tests
// of the engine link libpq for this; the program reaches the server through
// RecordCall alone.
#pragma once

#include <libpq-fe.h>

#include <cstdlib>
#include <string>

namespace recman_test {

// The test server's connection string (scripts/pg-cluster.sh sets it);
// empty when there is none.
inline std::string TestServer() {
    const char* server = std::getenv("LUDRAKEN_TEST_DATABASE");
    return server == nullptr ? std::string() : std::string(server);
}

// Runs sql on server; the first row's first value as text ("" when none),
// or "ERROR: ..." when it fails.
inline std::string ServerSql(const std::string& server, const std::string& sql) {
    PGconn* conn = PQconnectdb(server.c_str());
    PQsetNoticeProcessor(
        conn, [](void*, const char*) {}, nullptr);
    std::string answer;
    if (PQstatus(conn) != CONNECTION_OK) {
        answer = std::string("ERROR: ") + PQerrorMessage(conn);
    } else {
        PGresult* result = PQexec(conn, sql.c_str());
        const ExecStatusType status = PQresultStatus(result);
        if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) {
            answer = std::string("ERROR: ") + PQresultErrorMessage(result);
        } else if (PQntuples(result) > 0 && PQnfields(result) > 0) {
            answer = PQgetvalue(result, 0, 0);
        }
        PQclear(result);
    }
    PQfinish(conn);
    return answer;
}

}  // namespace recman_test
