// The PostgreSQL client library, loaded only when the server storage is
// first used. Linked in, it would bring some twenty libraries (TLS,
// Kerberos, LDAP) into every start of the program, for their load and their
// constructors alone a good part of the program's start-up, although most
// installations keep their data in files.
#pragma once

#include <libpq-fe.h>

#include <string>

// The libpq functions the server storage calls, named without their "PQ".
struct LibpqFunctions {
    decltype(&::PQclear) clear;
    decltype(&::PQcmdTuples) cmdTuples;
    decltype(&::PQconnectdbParams) connectdbParams;
    decltype(&::PQconninfoFree) conninfoFree;
    decltype(&::PQconninfoParse) conninfoParse;
    decltype(&::PQconsumeInput) consumeInput;
    decltype(&::PQerrorMessage) errorMessage;
    decltype(&::PQfinish) finish;
    decltype(&::PQflush) flush;
    decltype(&::PQfreemem) freemem;
    decltype(&::PQgetResult) getResult;
    decltype(&::PQgetisnull) getisnull;
    decltype(&::PQgetlength) getlength;
    decltype(&::PQgetvalue) getvalue;
    decltype(&::PQisBusy) isBusy;
    decltype(&::PQntuples) ntuples;
    decltype(&::PQputCopyData) putCopyData;
    decltype(&::PQputCopyEnd) putCopyEnd;
    decltype(&::PQresultErrorField) resultErrorField;
    decltype(&::PQresultStatus) resultStatus;
    decltype(&::PQsendPrepare) sendPrepare;
    decltype(&::PQsendQuery) sendQuery;
    decltype(&::PQsendQueryPrepared) sendQueryPrepared;
    decltype(&::PQsetNoticeProcessor) setNoticeProcessor;
    decltype(&::PQsetnonblocking) setnonblocking;
    decltype(&::PQsocket) socket;
    decltype(&::PQstatus) status;
};

// The functions, the library loaded on the first call ("libpq.so.5", the
// soname of every libpq since PostgreSQL 8.0). nullptr when it cannot be
// loaded or lacks a function; error then says why, in one line.
const LibpqFunctions* Libpq(std::string& error);
