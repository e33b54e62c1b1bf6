// One connection to the PostgreSQL server of the server storage: connecting
// with a deadline, statements prepared on first use and run with a deadline
// of their own (a server that stops answering is a lost connection, never a
// hang), binary parameters and results, COPY of prepared tuples, and the
// description of the last failure for the operator.
#pragma once

#include <libpq-fe.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Parameters of a statement, all in binary except texts.
class ServerParams {
  public:
    ServerParams& Bytes(std::string_view bytes);
    ServerParams& Int8(std::int64_t value);
    ServerParams& Int4(std::int32_t value);
    ServerParams& Text(std::string_view text);

    int Count() const { return static_cast<int>(values_.size()); }
    const char* const* Values() const;
    const int* Lengths() const { return lengths_.data(); }
    const int* Formats() const { return formats_.data(); }

  private:
    std::vector<std::string> values_;
    std::vector<int> lengths_;
    std::vector<int> formats_;
    mutable std::vector<const char*> pointers_;
};

// A result in binary format; owns its PGresult.
class ServerResult {
  public:
    ServerResult() = default;
    ~ServerResult() { Clear(); }
    ServerResult(const ServerResult&) = delete;
    ServerResult& operator=(const ServerResult&) = delete;

    void Reset(PGresult* result);
    void Clear();
    int Rows() const;
    bool IsNull(int row, int column) const;
    std::string_view Bytes(int row, int column) const;
    std::int64_t Int8(int row, int column) const;  // int8, int4 or oid
    bool Bool(int row, int column) const;
    // Rows a command touched (UPDATE, DELETE ...).
    std::int64_t Affected() const;

  private:
    PGresult* result_ = nullptr;
};

// How a statement ended.
enum class ServerOutcome {
    kOk,
    kFailed,  // the server refused it: sqlstate() says why; the connection lives
    kLost,    // no answer or no connection: closed; Connect again to go on
};

class ServerConnection {
  public:
    ServerConnection() = default;
    ~ServerConnection() { Close(); }
    ServerConnection(const ServerConnection&) = delete;
    ServerConnection& operator=(const ServerConnection&) = delete;

    // Connects to the server of conninfo and sets the session's timeouts.
    // False when it cannot (the failure text says why).
    bool Connect(const std::string& conninfo);
    bool Connected() const { return conn_ != nullptr; }
    void Close();

    // A statement with parameters, prepared under name on this connection
    // the first time it runs. A failure leaves the server's SQLSTATE in
    // sqlstate().
    ServerOutcome Run(const char* name, const std::string& sql, const ServerParams& params,
                      ServerResult& result);
    // A statement without parameters through the simple protocol (BEGIN ...).
    ServerOutcome Exec(const std::string& sql);
    // COPY ... FROM STDIN (FORMAT binary) with the tuples given, each already
    // in the COPY binary layout (field count, then length and bytes of each).
    ServerOutcome CopyIn(const std::string& sql, const std::vector<std::string>& tuples);

    const std::string& sqlstate() const { return sqlstate_; }

  private:
    bool Flush();
    bool Wait(PGresult*& last);
    ServerOutcome Finish(bool sent, ServerResult* result);
    ServerOutcome Lose();

    PGconn* conn_ = nullptr;
    std::string conninfo_;
    std::vector<std::string> prepared_;
    std::string sqlstate_;
};

// The deadlines: connecting (seconds, as libpq's connect_timeout) and one
// statement (milliseconds; the server's statement_timeout, and the time this
// side waits for an answer is a little longer).
void SetServerTimeouts(int connect_seconds, int statement_ms);

// "server (error)" of the last failure to connect or lost connection: the
// server named by host, port and database (never a password), the error the
// first line of libpq's message.
const std::string& ServerFailureText();

// The libpq connection string without secrets: host, port and database.
std::string ServerName(const std::string& conninfo);
