// The functions of libpq that the archive's server engine calls, loaded on first use
// (see ondemand.h). A function used anywhere that is missing here is linked from libpq
// itself, which then loads at start again: the ctest programs_start_without_server_clients
// says so.
#include "app/ondemand.h"

#include <libpq-fe.h>

#ifndef FILOMAT_LIBPQ
// The soname carries the major version, so the run-time package of the library is enough and the
// unversioned development link is not needed. A build can define FILOMAT_LIBPQ itself to name
// another file.
#define FILOMAT_LIBPQ "libpq.so.5"
#endif

// PARAMS and ARGS are each written in parentheses, which keeps their commas inside one macro
// argument. PARAMS is the typed parameter list, ARGS the same names without types and in the same
// order, as they are passed on to the library's function.
#define PQ(RET, NAME, PARAMS, ARGS) \
    FILOMAT_ON_DEMAND(FILOMAT_LIBPQ, "The PostgreSQL client library", RET, NAME, PARAMS, ARGS)

// The signatures repeat those of libpq-fe.h, which is included above and declares the same names,
// so a change of a type there has to be followed here. For PQgetvalue the list (const PGresult*
// res, int tup_num, int field_num) goes with the arguments (res, tup_num, field_num).
PQ(PGconn*, PQconnectdb, (const char* conninfo), (conninfo))
PQ(void, PQfinish, (PGconn * conn), (conn))
PQ(void, PQreset, (PGconn * conn), (conn))
PQ(ConnStatusType, PQstatus, (const PGconn* conn), (conn))
PQ(char*, PQerrorMessage, (const PGconn* conn), (conn))
PQ(int, PQsetClientEncoding, (PGconn * conn, const char* encoding), (conn, encoding))
PQ(PGresult*, PQexec, (PGconn * conn, const char* query), (conn, query))
PQ(PGresult*, PQexecParams,
   (PGconn * conn, const char* command, int nParams, const Oid* paramTypes,
    const char* const* paramValues, const int* paramLengths, const int* paramFormats,
    int resultFormat),
   (conn, command, nParams, paramTypes, paramValues, paramLengths, paramFormats, resultFormat))
PQ(PGresult*, PQprepare,
   (PGconn * conn, const char* stmtName, const char* query, int nParams, const Oid* paramTypes),
   (conn, stmtName, query, nParams, paramTypes))
PQ(PGresult*, PQexecPrepared,
   (PGconn * conn, const char* stmtName, int nParams, const char* const* paramValues,
    const int* paramLengths, const int* paramFormats, int resultFormat),
   (conn, stmtName, nParams, paramValues, paramLengths, paramFormats, resultFormat))
PQ(void, PQclear, (PGresult * res), (res))
PQ(ExecStatusType, PQresultStatus, (const PGresult* res), (res))
PQ(char*, PQresultErrorMessage, (const PGresult* res), (res))
PQ(char*, PQresultErrorField, (const PGresult* res, int fieldcode), (res, fieldcode))
PQ(int, PQntuples, (const PGresult* res), (res))
PQ(int, PQnfields, (const PGresult* res), (res))
PQ(char*, PQfname, (const PGresult* res, int field_num), (res, field_num))
PQ(Oid, PQftable, (const PGresult* res, int field_num), (res, field_num))
PQ(int, PQftablecol, (const PGresult* res, int field_num), (res, field_num))
PQ(Oid, PQftype, (const PGresult* res, int field_num), (res, field_num))
PQ(char*, PQgetvalue, (const PGresult* res, int tup_num, int field_num), (res, tup_num, field_num))
PQ(int, PQgetlength, (const PGresult* res, int tup_num, int field_num), (res, tup_num, field_num))
PQ(int, PQgetisnull, (const PGresult* res, int tup_num, int field_num), (res, tup_num, field_num))
PQ(unsigned char*, PQunescapeBytea, (const unsigned char* strtext, size_t* retbuflen),
   (strtext, retbuflen))
PQ(void, PQfreemem, (void* ptr), (ptr))
