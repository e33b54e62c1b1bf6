/*
 * Loads the PostgreSQL client library on the first call and fills one static table of its
 * functions; later calls return that table, or repeat the stored failure without loading again.
 */
#include "recman/libpq_library.h"

#include "recman/library_loader.h"

namespace {

constexpr const char* kLibpq = "libpq.so.5";

}  // namespace

const LibpqFunctions* Libpq(std::string& error) {
    // The table, the success flag and the failure text last for the whole process, so the outcome
    // of the first attempt is kept for every later call.
    static LibpqFunctions functions{};
    static bool loaded = false;
    static std::string failure;
    if (loaded) return &functions;
    // A failure is final: once failure holds text, loading is never tried again.
    if (!failure.empty()) {
        error = failure;
        return nullptr;
    }
    void* library = LoadSharedLibrary(kLibpq, failure);
    if (library == nullptr) {
        error = failure;
        return nullptr;
    }
    // Every lookup runs even after one fails; missing keeps only the first name not found.
    std::string missing;
    LibpqFunctions& f = functions;
    FindFunction(library, "PQclear", f.clear, missing);
    FindFunction(library, "PQcmdTuples", f.cmdTuples, missing);
    FindFunction(library, "PQconnectdbParams", f.connectdbParams, missing);
    FindFunction(library, "PQconninfoFree", f.conninfoFree, missing);
    FindFunction(library, "PQconninfoParse", f.conninfoParse, missing);
    FindFunction(library, "PQconsumeInput", f.consumeInput, missing);
    FindFunction(library, "PQerrorMessage", f.errorMessage, missing);
    FindFunction(library, "PQfinish", f.finish, missing);
    FindFunction(library, "PQflush", f.flush, missing);
    FindFunction(library, "PQfreemem", f.freemem, missing);
    FindFunction(library, "PQgetResult", f.getResult, missing);
    FindFunction(library, "PQgetisnull", f.getisnull, missing);
    FindFunction(library, "PQgetlength", f.getlength, missing);
    FindFunction(library, "PQgetvalue", f.getvalue, missing);
    FindFunction(library, "PQisBusy", f.isBusy, missing);
    FindFunction(library, "PQntuples", f.ntuples, missing);
    FindFunction(library, "PQputCopyData", f.putCopyData, missing);
    FindFunction(library, "PQputCopyEnd", f.putCopyEnd, missing);
    FindFunction(library, "PQresultErrorField", f.resultErrorField, missing);
    FindFunction(library, "PQresultStatus", f.resultStatus, missing);
    FindFunction(library, "PQsendPrepare", f.sendPrepare, missing);
    FindFunction(library, "PQsendQuery", f.sendQuery, missing);
    FindFunction(library, "PQsendQueryPrepared", f.sendQueryPrepared, missing);
    FindFunction(library, "PQsetNoticeProcessor", f.setNoticeProcessor, missing);
    FindFunction(library, "PQsetnonblocking", f.setnonblocking, missing);
    FindFunction(library, "PQsocket", f.socket, missing);
    FindFunction(library, "PQstatus", f.status, missing);
    if (!missing.empty()) {
        // Kept loaded: another part of the process may have loaded it too.
        failure = std::string(kLibpq) + " lacks " + missing;
        error = failure;
        return nullptr;
    }
    // Set only once every function has been found, so a half-filled table is never returned.
    loaded = true;
    return &functions;
}
