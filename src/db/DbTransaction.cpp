#include "db/Database.h"

#include <sqlite3.h>

namespace db {

DbTransaction::DbTransaction(DbConnection& connection) : m_connection(connection)
{
    m_active = m_connection.executeSql(QStringLiteral("BEGIN"));
}

DbTransaction::~DbTransaction()
{
    if (m_active)
        m_connection.executeSql(QStringLiteral("ROLLBACK"));
}

bool DbTransaction::isOpen() const
{
    // Some failures (a full disk, an I/O error, no memory) make the engine
    // roll the whole transaction back on its own.
    return m_active && m_connection.handle() && !sqlite3_get_autocommit(m_connection.handle());
}

bool DbTransaction::commit()
{
    if (!m_active || !m_connection.executeSql(QStringLiteral("COMMIT")))
        return false;
    m_active = false;
    return true;
}

} // namespace db
