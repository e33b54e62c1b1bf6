#include "recman/pg_connection.h"

#include "recman/libpq_library.h"

#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>

namespace {

int connect_timeout_s = 5;
int statement_timeout_ms = 10000;
// The client waits half as long again as the server's own statement timeout
// (a second at least), so that a slow statement ends with the server's
// error, and only a server that does not answer at all counts as lost.
int AnswerDeadlineMs() {
    return statement_timeout_ms + std::max(1000, statement_timeout_ms / 2);
}

std::string failure_text;

// libpq's functions: only called once Connect has loaded the library (every
// other call works on a connection or a result it made).
const LibpqFunctions& Pq() {
    std::string unused;
    return *Libpq(unused);
}

using Clock = std::chrono::steady_clock;

// The first line of a libpq message, in printable ASCII (the operator reads
// it in a code page 850 message box).
std::string FirstLine(const char* message) {
    std::string line;
    for (const char* p = message; p != nullptr && *p != '\0' && *p != '\n'; ++p) {
        const unsigned char c = static_cast<unsigned char>(*p);
        line += c >= 0x20 && c < 0x7F ? static_cast<char>(c) : '?';
    }
    while (!line.empty() && line.back() == ' ') line.pop_back();
    return line.empty() ? "no answer" : line;
}

void PutBigEndian(std::string& out, std::uint64_t value, int bytes) {
    for (int i = bytes - 1; i >= 0; --i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

// SQLSTATEs after which the session is gone: connection exceptions and the
// server's own shutdowns.
bool EndsSession(const std::string& state) {
    return state.rfind("08", 0) == 0 || state == "57P01" || state == "57P02" || state == "57P03";
}

}  // namespace

void SetServerTimeouts(int connect_seconds, int statement_ms) {
    connect_timeout_s = std::max(connect_seconds, 1);
    statement_timeout_ms = std::max(statement_ms, 100);
}

const std::string& ServerFailureText() {
    return failure_text;
}

std::string ServerName(const std::string& conninfo) {
    char* error = nullptr;
    PQconninfoOption* options = Pq().conninfoParse(conninfo.c_str(), &error);
    Pq().freemem(error);
    if (options == nullptr) {
        // A bare database name is a connection string too.
        return conninfo.find('=') == std::string::npos ? conninfo : "?";
    }
    std::string host, port, dbname;
    for (PQconninfoOption* o = options; o->keyword != nullptr; ++o) {
        if (o->val == nullptr) continue;
        if (std::strcmp(o->keyword, "host") == 0) host = o->val;
        if (std::strcmp(o->keyword, "port") == 0) port = o->val;
        if (std::strcmp(o->keyword, "dbname") == 0) dbname = o->val;
    }
    Pq().conninfoFree(options);
    std::string name = host.empty() ? "localhost" : host;
    if (!port.empty()) name += ":" + port;
    if (!dbname.empty()) name += "/" + dbname;
    return name;
}

ServerParams& ServerParams::Bytes(std::string_view bytes) {
    values_.emplace_back(bytes);
    lengths_.push_back(static_cast<int>(bytes.size()));
    formats_.push_back(1);
    return *this;
}

ServerParams& ServerParams::Int8(std::int64_t value) {
    std::string bytes;
    PutBigEndian(bytes, static_cast<std::uint64_t>(value), 8);
    return Bytes(bytes);
}

ServerParams& ServerParams::Int4(std::int32_t value) {
    std::string bytes;
    PutBigEndian(bytes, static_cast<std::uint32_t>(value), 4);
    return Bytes(bytes);
}

ServerParams& ServerParams::Text(std::string_view text) {
    values_.emplace_back(text);
    lengths_.push_back(static_cast<int>(text.size()));
    formats_.push_back(0);
    return *this;
}

const char* const* ServerParams::Values() const {
    pointers_.clear();
    for (const std::string& v : values_) pointers_.push_back(v.c_str());
    return pointers_.data();
}

void ServerResult::Reset(PGresult* result) {
    Clear();
    result_ = result;
}

void ServerResult::Clear() {
    if (result_ != nullptr) Pq().clear(result_);
    result_ = nullptr;
}

int ServerResult::Rows() const {
    return result_ ? Pq().ntuples(result_) : 0;
}

bool ServerResult::IsNull(int row, int column) const {
    return result_ == nullptr || Pq().getisnull(result_, row, column);
}

std::string_view ServerResult::Bytes(int row, int column) const {
    if (IsNull(row, column)) return {};
    return {Pq().getvalue(result_, row, column),
            static_cast<std::size_t>(Pq().getlength(result_, row, column))};
}

std::int64_t ServerResult::Int8(int row, int column) const {
    const std::string_view bytes = Bytes(row, column);
    std::uint64_t value = 0;
    for (const char c : bytes) value = (value << 8) | static_cast<unsigned char>(c);
    if (bytes.size() == 4) return static_cast<std::int32_t>(static_cast<std::uint32_t>(value));
    return static_cast<std::int64_t>(value);
}

bool ServerResult::Bool(int row, int column) const {
    const std::string_view bytes = Bytes(row, column);
    return !bytes.empty() && bytes[0] != 0;
}

std::int64_t ServerResult::Affected() const {
    const char* text = result_ ? Pq().cmdTuples(result_) : "";
    return text[0] == '\0' ? 0 : std::strtoll(text, nullptr, 10);
}

bool ServerConnection::Connect(const std::string& conninfo) {
    Close();
    conninfo_ = conninfo;
    std::string missing;
    if (Libpq(missing) == nullptr) {
        failure_text = "the PostgreSQL client library (" + missing + ")";
        return false;
    }
    // The defaults come before dbname, whose connection string is expanded
    // over them: what the installation wrote wins.
    const std::string timeout = std::to_string(connect_timeout_s);
    const std::string user_timeout = std::to_string(AnswerDeadlineMs());
    const char* keywords[] = {"connect_timeout",
                              "application_name",
                              "keepalives",
                              "keepalives_idle",
                              "keepalives_interval",
                              "keepalives_count",
                              "tcp_user_timeout",
                              "dbname",
                              nullptr};
    const char* values[] = {timeout.c_str(),      "ludraken",       "1",    "10", "5", "3",
                            user_timeout.c_str(), conninfo.c_str(), nullptr};
    conn_ = Pq().connectdbParams(keywords, values, 1);
    // libpq would print the server's notices on standard error, over the
    // program's screen.
    if (conn_ != nullptr)
        Pq().setNoticeProcessor(
            conn_, [](void*, const char*) {}, nullptr);
    if (conn_ == nullptr || Pq().status(conn_) != CONNECTION_OK ||
        Pq().setnonblocking(conn_, 1) != 0) {
        Lose();
        return false;
    }
    // Every statement is prepared once and runs on its generic plan: they
    // all read through an index whatever their parameters, and planning
    // each run again would cost more than running it.
    const std::string settings = "SET statement_timeout = " + std::to_string(statement_timeout_ms) +
                                 "; SET lock_timeout = " + std::to_string(statement_timeout_ms) +
                                 "; SET client_min_messages = warning"
                                 "; SET plan_cache_mode = force_generic_plan";
    return Exec(settings) == ServerOutcome::kOk;
}

void ServerConnection::Close() {
    if (conn_ != nullptr) Pq().finish(conn_);
    conn_ = nullptr;
    prepared_.clear();
}

ServerOutcome ServerConnection::Lose() {
    const char* message = conn_ ? Pq().errorMessage(conn_) : "cannot connect";
    failure_text = ServerName(conninfo_) + " (" + FirstLine(message) + ")";
    Close();
    return ServerOutcome::kLost;
}

// Sends what libpq holds, reading meanwhile so that a server that answers
// while we write cannot block us; false when the deadline passes or the
// connection fails.
bool ServerConnection::Flush() {
    const auto deadline = Clock::now() + std::chrono::milliseconds(AnswerDeadlineMs());
    for (;;) {
        const int rc = Pq().flush(conn_);
        if (rc == 0) return true;
        if (rc < 0) return false;
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) return false;
        pollfd fd{Pq().socket(conn_), POLLIN | POLLOUT, 0};
        if (::poll(&fd, 1, static_cast<int>(left)) < 0 && errno != EINTR) return false;
        if ((fd.revents & POLLIN) && Pq().consumeInput(conn_) == 0) return false;
    }
}

// Reads the results of what was sent until libpq has no more; keeps the
// first failure, else the last result. False when the deadline passes or the
// connection fails. Stops at a COPY IN result, which wants data first.
bool ServerConnection::Wait(PGresult*& kept) {
    const auto deadline = Clock::now() + std::chrono::milliseconds(AnswerDeadlineMs());
    for (;;) {
        while (!Pq().isBusy(conn_)) {
            PGresult* result = Pq().getResult(conn_);
            if (result == nullptr) return true;
            const ExecStatusType status = Pq().resultStatus(result);
            if (kept != nullptr && Pq().resultStatus(kept) == PGRES_FATAL_ERROR) {
                Pq().clear(result);
            } else {
                Pq().clear(kept);
                kept = result;
            }
            if (status == PGRES_COPY_IN) return true;
        }
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) return false;
        pollfd fd{Pq().socket(conn_), POLLIN, 0};
        const int rc = ::poll(&fd, 1, static_cast<int>(left));
        if (rc < 0 && errno != EINTR) return false;
        if (Pq().consumeInput(conn_) == 0) return false;
    }
}

ServerOutcome ServerConnection::Finish(bool sent, ServerResult* result) {
    sqlstate_.clear();
    PGresult* kept = nullptr;
    if (!sent || !Flush() || !Wait(kept)) {
        Pq().clear(kept);
        return Lose();
    }
    const ExecStatusType status = kept ? Pq().resultStatus(kept) : PGRES_FATAL_ERROR;
    if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK || status == PGRES_COPY_IN) {
        if (result != nullptr) {
            result->Reset(kept);
        } else {
            Pq().clear(kept);
        }
        return ServerOutcome::kOk;
    }
    const char* state = kept ? Pq().resultErrorField(kept, PG_DIAG_SQLSTATE) : nullptr;
    sqlstate_ = state ? state : "";
    Pq().clear(kept);
    if (Pq().status(conn_) != CONNECTION_OK || EndsSession(sqlstate_)) return Lose();
    return ServerOutcome::kFailed;
}

ServerOutcome ServerConnection::Run(const char* name, const std::string& sql,
                                    const ServerParams& params, ServerResult& result) {
    result.Clear();
    if (conn_ == nullptr) return ServerOutcome::kLost;
    if (std::find(prepared_.begin(), prepared_.end(), name) == prepared_.end()) {
        const ServerOutcome prepared = Finish(
            Pq().sendPrepare(conn_, name, sql.c_str(), params.Count(), nullptr) == 1, nullptr);
        if (prepared != ServerOutcome::kOk) return prepared;
        prepared_.emplace_back(name);
    }
    return Finish(Pq().sendQueryPrepared(conn_, name, params.Count(), params.Values(),
                                         params.Lengths(), params.Formats(), 1) == 1,
                  &result);
}

ServerOutcome ServerConnection::Exec(const std::string& sql) {
    if (conn_ == nullptr) return ServerOutcome::kLost;
    return Finish(Pq().sendQuery(conn_, sql.c_str()) == 1, nullptr);
}

ServerOutcome ServerConnection::CopyIn(const std::string& sql,
                                       const std::vector<std::string>& tuples) {
    if (conn_ == nullptr) return ServerOutcome::kLost;
    ServerResult started;
    ServerOutcome outcome = Finish(Pq().sendQuery(conn_, sql.c_str()) == 1, &started);
    if (outcome != ServerOutcome::kOk) return outcome;
    // The binary COPY layout: signature, flags, header extension, the
    // tuples, and a field count of -1 at the end.
    std::string buffer("PGCOPY\n\377\r\n\0", 11);
    PutBigEndian(buffer, 0, 4);
    PutBigEndian(buffer, 0, 4);
    const auto put = [&](std::string& bytes) {
        for (;;) {
            const int rc = Pq().putCopyData(conn_, bytes.data(), static_cast<int>(bytes.size()));
            if (rc == 1) break;
            if (rc < 0 || !Flush()) return false;
        }
        bytes.clear();
        return true;
    };
    bool ok = true;
    for (const std::string& tuple : tuples) {
        buffer += tuple;
        if (buffer.size() >= 65536 && !(ok = put(buffer))) break;
    }
    if (ok) {
        PutBigEndian(buffer, 0xFFFF, 2);
        ok = put(buffer);
    }
    int ended = 0;
    while (ok && (ended = Pq().putCopyEnd(conn_, nullptr)) == 0) ok = Flush();
    return Finish(ok && ended == 1, nullptr);
}
