// libpq, loaded the first time a server archive is opened. The programs call libpq's
// functions by their own names; these definitions stand in for them, open libpq.so.5 on
// the first call and pass each call on to it. So the programs, the file archive's users
// included, start without libpq and the two dozen libraries it brings (TLS, Kerberos,
// LDAP), and a machine without libpq opens file archives as before and says why a
// server archive cannot be opened.
#include "system/ondemand.h"

#include <libpq-fe.h>

#define FILOMAT_PQ(RET, NAME, PARAMS, ARGS)                                                        \
    FILOMAT_ON_DEMAND("libpq.so.5", "PostgreSQL's client library libpq (Debian package libpq5)",  \
                      RET, NAME, PARAMS, ARGS)

FILOMAT_PQ(PGconn*, PQconnectdb, (const char* conninfo), (conninfo))
FILOMAT_PQ(ConnStatusType, PQstatus, (const PGconn* conn), (conn))
FILOMAT_PQ(void, PQfinish, (PGconn * conn), (conn))
FILOMAT_PQ(char*, PQerrorMessage, (const PGconn* conn), (conn))
FILOMAT_PQ(void, PQreset, (PGconn * conn), (conn))
FILOMAT_PQ(int, PQsetClientEncoding, (PGconn * conn, const char* encoding), (conn, encoding))
FILOMAT_PQ(PGresult*, PQexec, (PGconn * conn, const char* query), (conn, query))
FILOMAT_PQ(PGresult*, PQexecParams,
           (PGconn * conn, const char* command, int nParams, const Oid* paramTypes,
            const char* const* paramValues, const int* paramLengths, const int* paramFormats,
            int resultFormat),
           (conn, command, nParams, paramTypes, paramValues, paramLengths, paramFormats,
            resultFormat))
FILOMAT_PQ(PGresult*, PQprepare,
           (PGconn * conn, const char* stmtName, const char* query, int nParams,
            const Oid* paramTypes),
           (conn, stmtName, query, nParams, paramTypes))
FILOMAT_PQ(PGresult*, PQexecPrepared,
           (PGconn * conn, const char* stmtName, int nParams, const char* const* paramValues,
            const int* paramLengths, const int* paramFormats, int resultFormat),
           (conn, stmtName, nParams, paramValues, paramLengths, paramFormats, resultFormat))
FILOMAT_PQ(ExecStatusType, PQresultStatus, (const PGresult* res), (res))
FILOMAT_PQ(char*, PQresultErrorMessage, (const PGresult* res), (res))
FILOMAT_PQ(char*, PQresultErrorField, (const PGresult* res, int fieldcode), (res, fieldcode))
FILOMAT_PQ(void, PQclear, (PGresult * res), (res))
FILOMAT_PQ(int, PQntuples, (const PGresult* res), (res))
FILOMAT_PQ(int, PQnfields, (const PGresult* res), (res))
FILOMAT_PQ(char*, PQfname, (const PGresult* res, int field), (res, field))
FILOMAT_PQ(Oid, PQftable, (const PGresult* res, int field), (res, field))
FILOMAT_PQ(int, PQftablecol, (const PGresult* res, int field), (res, field))
FILOMAT_PQ(Oid, PQftype, (const PGresult* res, int field), (res, field))
FILOMAT_PQ(char*, PQgetvalue, (const PGresult* res, int row, int field), (res, row, field))
FILOMAT_PQ(int, PQgetlength, (const PGresult* res, int row, int field), (res, row, field))
FILOMAT_PQ(int, PQgetisnull, (const PGresult* res, int row, int field), (res, row, field))
FILOMAT_PQ(unsigned char*, PQunescapeBytea, (const unsigned char* text, size_t* length),
           (text, length))
FILOMAT_PQ(void, PQfreemem, (void* ptr), (ptr))
