// The functions of libmdb (mdbtools) that the Jet import calls, loaded on first use (see
// ondemand.h). A function used anywhere that is missing here is linked from libmdb
// itself, which then loads at start again: the ctest programs_start_without_server_clients
// says so.
#include "system/ondemand.h"

#include <mdbtools.h>

#ifndef FILOMAT_LIBMDB
#define FILOMAT_LIBMDB "libmdb.so.3"
#endif

#define MDB(RET, NAME, PARAMS, ARGS) \
    FILOMAT_ON_DEMAND(FILOMAT_LIBMDB, "The Jet database library of mdbtools", RET, NAME, PARAMS, ARGS)

MDB(MdbHandle*, mdb_open, (const char* filename, MdbFileFlags flags), (filename, flags))
MDB(void, mdb_close, (MdbHandle * mdb), (mdb))
MDB(GPtrArray*, mdb_read_catalog, (MdbHandle * mdb, int obj_type), (mdb, obj_type))
MDB(int, mdb_is_user_table, (MdbCatalogEntry * entry), (entry))
MDB(MdbTableDef*, mdb_read_table, (MdbCatalogEntry * entry), (entry))
MDB(GPtrArray*, mdb_read_columns, (MdbTableDef * table), (table))
MDB(GPtrArray*, mdb_read_indices, (MdbTableDef * table), (table))
MDB(void, mdb_free_tabledef, (MdbTableDef * table), (table))
MDB(int, mdb_rewind_table, (MdbTableDef * table), (table))
MDB(int, mdb_fetch_row, (MdbTableDef * table), (table))
MDB(int, mdb_find_row, (MdbHandle * mdb, int row, int* start, size_t* len), (mdb, row, start, len))
MDB(int, mdb_crack_row, (MdbTableDef * table, int row_start, size_t row_size, MdbField* fields),
    (table, row_start, row_size, fields))
MDB(ssize_t, mdb_read_alt_pg, (MdbHandle * mdb, unsigned long pg), (mdb, pg))
MDB(char*, mdb_col_to_string, (MdbHandle * mdb, void* buf, int start, int datatype, int size),
    (mdb, buf, start, datatype, size))
MDB(char*, mdb_numeric_to_string, (MdbHandle * mdb, int start, int scale, int prec),
    (mdb, start, scale, prec))
MDB(int, mdb_unicode2ascii, (MdbHandle * mdb, const char* src, size_t slen, char* dest, size_t dlen),
    (mdb, src, slen, dest, dlen))
