#pragma once
// Copies of the shared Jet fixtures changed where a test needs them: the places of rows,
// fields and table definitions found through libmdb, the bytes changed in the copy, new
// long-value pages written at its end.
#include <glib.h>
#include <mdbtools.h>

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QtEndian>

namespace JetPatch {
struct Place {
    qint64 at = -1; // offset in the file
    int size = 0;
};

// A Jet file open through libmdb, with one table's rows to walk.
class Reader {
public:
    Reader(const QString& path, const char* table) {
        mdb_ = mdb_open(QFile::encodeName(path).constData(), MDB_NOFLAGS);
        if (!mdb_ || !mdb_read_catalog(mdb_, MDB_TABLE)) return;
        t_ = mdb_read_table_by_name(mdb_, const_cast<char*>(table), MDB_TABLE);
        if (t_) mdb_read_columns(t_);
    }
    ~Reader() {
        if (t_) mdb_free_tabledef(t_);
        if (mdb_) mdb_close(mdb_);
    }
    bool ok() const { return t_ != nullptr; }
    int PageSize() const { return int(mdb_->fmt->pg_size); }
    int RowCountOffset() const { return mdb_->fmt->row_count_offset; }
    bool Jet3() const { return IS_JET3(mdb_); }
    // The table definition's count of rows.
    Place RowCount() const {
        return {qint64(t_->entry->table_pg) * PageSize() + mdb_->fmt->tab_num_rows_offset, 4};
    }
    // The entry of a column in the table definition's first page (-1 past it).
    qint64 ColumnEntry(const char* column) const {
        MdbColumn* col = nullptr;
        for (unsigned i = 0; i < t_->num_cols; ++i) {
            auto* c = static_cast<MdbColumn*>(g_ptr_array_index(t_->columns, i));
            if (qstrcmp(c->name, column) == 0) col = c;
        }
        const MdbFormatConstants& f = *mdb_->fmt;
        const qint64 page = qint64(t_->entry->table_pg) * PageSize();
        const qint64 first =
            f.tab_cols_start_offset + qint64(t_->num_real_idxs) * f.tab_ridx_entry_size;
        if (!col || mdb_read_alt_pg(mdb_, t_->entry->table_pg) != PageSize()) return -1;
        const QByteArray def(reinterpret_cast<const char*>(mdb_->alt_pg_buf), PageSize());
        for (qint64 at = first; at + f.tab_col_entry_size <= def.size(); at += f.tab_col_entry_size)
            if (qFromLittleEndian<quint16>(def.constData() + at + f.col_num_offset) == col->col_num)
                return page + at;
        return -1;
    }
    // Row `row` (0-based) of the table, and within it the field of column `column`.
    Place Row(int row, const char* column = nullptr, Place* field = nullptr) {
        mdb_rewind_table(t_);
        for (int i = 0; i <= row; ++i)
            if (!mdb_fetch_row(t_)) return {};
        int start = 0;
        size_t len = 0;
        mdb_find_row(mdb_, int(t_->cur_row) - 1, &start, &len);
        start &= 0x1fff;
        const qint64 page = qint64(t_->cur_phys_pg) * PageSize();
        if (column && field) {
            MdbField fields[MDB_MAX_COLS];
            mdb_crack_row(t_, start, len, fields);
            for (unsigned i = 0; i < t_->num_cols; ++i)
                if (qstrcmp(static_cast<MdbColumn*>(g_ptr_array_index(t_->columns, i))->name,
                            column) == 0)
                    *field = {page + fields[i].start, fields[i].siz};
        }
        return {page + start, int(len)};
    }

private:
    MdbHandle* mdb_ = nullptr;
    MdbTableDef* t_ = nullptr;
};

inline QByteArray ReadAll(const QString& path) {
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

inline bool WriteAll(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

inline quint32 Get32(const QByteArray& b, qint64 at) {
    return qFromLittleEndian<quint32>(b.constData() + at);
}
inline void Put16(QByteArray& b, qint64 at, quint16 v) {
    qToLittleEndian(v, b.data() + at);
}
inline void Put32(QByteArray& b, qint64 at, quint32 v) {
    qToLittleEndian(v, b.data() + at);
}

// Appends `data` to the file as a chain of long-value pages (one row each) and points the
// 12-byte long-value header at `header` to it, its length `length`.
inline void AppendLongValue(QByteArray& file, int pageSize, int rco, qint64 header,
                            const QByteArray& data, quint32 length) {
    const int chunk = pageSize - rco - 64;
    const int pages = int((data.size() + chunk - 1) / chunk);
    const quint32 first = quint32(file.size() / pageSize);
    for (int i = 0; i < pages; ++i) {
        QByteArray page(pageSize, '\0');
        page[0] = 0x01; // a data page
        page[1] = 0x01;
        page.replace(4, 4, "LVAL");
        const QByteArray part = data.mid(qsizetype(i) * chunk, chunk);
        const int rowStart = pageSize - int(part.size()) - 4;
        Put16(page, rco, 1);
        Put16(page, rco + 2, quint16(rowStart));
        Put16(page, 2, quint16(rowStart - rco - 4)); // free space
        Put32(page, rowStart, i + 1 < pages ? (first + i + 1) << 8 : 0);
        page.replace(rowStart + 4, part.size(), part);
        file += page;
    }
    Put32(file, header, length); // flags 0: a chain of pages
    Put32(file, header + 4, first << 8);
    Put32(file, header + 8, 0);
}
} // namespace JetPatch
