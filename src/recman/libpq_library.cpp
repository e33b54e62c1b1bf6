#include "recman/libpq_library.h"

#include <dlfcn.h>

namespace {

constexpr const char* kLibpq = "libpq.so.5";

template <typename Function>
bool Find(void* library, const char* name, Function& function, std::string& missing) {
    function = reinterpret_cast<Function>(::dlsym(library, name));
    if (function == nullptr && missing.empty()) missing = name;
    return function != nullptr;
}

}  // namespace

const LibpqFunctions* Libpq(std::string& error) {
    static LibpqFunctions functions{};
    static bool loaded = false;
    static std::string failure;
    if (loaded) return &functions;
    if (!failure.empty()) {
        error = failure;
        return nullptr;
    }
    void* library = ::dlopen(kLibpq, RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
        const char* why = ::dlerror();
        failure = std::string("cannot load ") + kLibpq + ": " + (why != nullptr ? why : "?");
        error = failure;
        return nullptr;
    }
    std::string missing;
    LibpqFunctions& f = functions;
    Find(library, "PQclear", f.clear, missing);
    Find(library, "PQcmdTuples", f.cmdTuples, missing);
    Find(library, "PQconnectdbParams", f.connectdbParams, missing);
    Find(library, "PQconninfoFree", f.conninfoFree, missing);
    Find(library, "PQconninfoParse", f.conninfoParse, missing);
    Find(library, "PQconsumeInput", f.consumeInput, missing);
    Find(library, "PQerrorMessage", f.errorMessage, missing);
    Find(library, "PQfinish", f.finish, missing);
    Find(library, "PQflush", f.flush, missing);
    Find(library, "PQfreemem", f.freemem, missing);
    Find(library, "PQgetResult", f.getResult, missing);
    Find(library, "PQgetisnull", f.getisnull, missing);
    Find(library, "PQgetlength", f.getlength, missing);
    Find(library, "PQgetvalue", f.getvalue, missing);
    Find(library, "PQisBusy", f.isBusy, missing);
    Find(library, "PQntuples", f.ntuples, missing);
    Find(library, "PQputCopyData", f.putCopyData, missing);
    Find(library, "PQputCopyEnd", f.putCopyEnd, missing);
    Find(library, "PQresultErrorField", f.resultErrorField, missing);
    Find(library, "PQresultStatus", f.resultStatus, missing);
    Find(library, "PQsendPrepare", f.sendPrepare, missing);
    Find(library, "PQsendQuery", f.sendQuery, missing);
    Find(library, "PQsendQueryPrepared", f.sendQueryPrepared, missing);
    Find(library, "PQsetNoticeProcessor", f.setNoticeProcessor, missing);
    Find(library, "PQsetnonblocking", f.setnonblocking, missing);
    Find(library, "PQsocket", f.socket, missing);
    Find(library, "PQstatus", f.status, missing);
    if (!missing.empty()) {
        // Kept loaded: another part of the process may have loaded it too.
        failure = std::string(kLibpq) + " lacks " + missing;
        error = failure;
        return nullptr;
    }
    loaded = true;
    return &functions;
}
