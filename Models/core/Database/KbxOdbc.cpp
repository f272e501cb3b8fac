/*
 * Loads the ODBC driver manager at run time and wraps its environment, connection and statement
 * handles. An Environment triggers the load, a Connection is allocated from it and a Statement
 * from a connected Connection; a step that fails leaves a null handle, and the later steps test
 * for it before they reach calls(). After tables or execDirect, fetch moves from row to row and
 * the data methods read columns of the current row. Listing the installed drivers needs none of
 * these handles and uses a library of its own.
 */
#include "Models/core/Database/KbxOdbc.h"

#include "platform/codepage/CodePage.h"
#include "platform/module/SystemLibrary.h"

#include <odbcinst.h>
#include <sql.h>
#include <sqlext.h>

#include <algorithm>
#include <cstring>

// wide() and the reads of returned names and messages reinterpret one type as the other, which
// only works while the sizes match.
static_assert(sizeof(SQLWCHAR) == sizeof(char16_t), "the driver manager's wide text must be UTF-16");

namespace odbc {
namespace {

// The driver manager and its installer library, loaded when a database file is first opened or the drivers
// listed rather than at the start of every program that reads databases.
#define KBX_ODBC_CALLS(X)                                                                                    \
    X(SQLAllocHandle)                                                                                        \
    X(SQLDescribeColW)                                                                                       \
    X(SQLDisconnect)                                                                                         \
    X(SQLDriverConnectW)                                                                                     \
    X(SQLExecDirectW)                                                                                        \
    X(SQLFetch)                                                                                              \
    X(SQLFreeHandle)                                                                                         \
    X(SQLGetData)                                                                                            \
    X(SQLGetDiagRecW)                                                                                        \
    X(SQLGetFunctions)                                                                                       \
    X(SQLNumResultCols)                                                                                      \
    X(SQLSetEnvAttr)                                                                                         \
    X(SQLTablesW)
// The same list declares the pointers here and binds them in odbcCalls, so a call added to the
// list gets both.
struct OdbcCalls {
    KBX_ODBC_CALLS(KBX_SYSTEM_CALL_POINTER)
};

// One shared instance, made at first use: odbcCalls loads through it and driverConnect reads its
// error text.
platform::SystemLibrary& driverManager() {
    static platform::SystemLibrary library(KBX_ODBC_SONAME);
    return library;
}

const OdbcCalls* odbcCalls() {
    static OdbcCalls c;
    return driverManager().load(
               [](platform::SystemLibrary& l) { return true KBX_ODBC_CALLS(KBX_SYSTEM_CALL_BIND); })
               ? &c
               : nullptr;
}

// Only where a handle is held, which an environment that loaded the library gave.
const OdbcCalls& calls() {
    return *odbcCalls();
}

struct OdbcInstallerCalls {
    KBX_SYSTEM_CALL_POINTER(SQLGetInstalledDriversW)
};

const OdbcInstallerCalls* installerCalls() {
    static OdbcInstallerCalls c;
    static platform::SystemLibrary library(KBX_ODBCINST_SONAME);
    return library.load(
               [](platform::SystemLibrary& l) { return true KBX_SYSTEM_CALL_BIND(SQLGetInstalledDriversW); })
               ? &c
               : nullptr;
}

// Success with info must count as success: a text cut to fit the buffer is reported that way, and
// textData relies on keeping it.
inline bool succeeded(SQLRETURN rc) {
    return rc == SQL_SUCCESS || rc == SQL_SUCCESS_WITH_INFO;
}

// The ODBC prototypes take non-const text, so callers pass a local copy of their argument rather
// than cast away its const.
SQLWCHAR* wide(std::u16string& text) {
    return reinterpret_cast<SQLWCHAR*>(text.data());
}

// Call it directly after the failed call, because the next ODBC call on the same handle discards
// its diagnostics. Only the first record is read, and a null handle gets the general text.
void diagnose(SQLSMALLINT kind, void* handle, Failure& failure) {
    SQLWCHAR state[6] = {};
    SQLINTEGER native = 0;
    SQLWCHAR message[256] = {};
    SQLSMALLINT length = 0;
    failure.message.clear();
    if (handle && succeeded(calls().SQLGetDiagRecW(kind, handle, 1, state, &native, message, 256, &length))) {
        // The length reported is that of the whole message, even when it was cut: 300 becomes 255,
        // the most that fits beside the terminator.
        const std::size_t n = std::min<std::size_t>(std::max<SQLSMALLINT>(length, 0), 255);
        failure.message.assign(reinterpret_cast<const char16_t*>(message), n);
    }
    if (failure.message.empty())
        failure.message = u"ODBC call failed";
}

} // namespace

Environment::Environment() {
    if (!odbcCalls())
        return;
    SQLHANDLE env = SQL_NULL_HANDLE;
    if (!succeeded(calls().SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env)))
        return;
    handle_ = env;
    // The version has to be set before a connection is allocated from the environment; without it
    // the driver manager refuses the allocation.
    if (!succeeded(calls().SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION,
                                         reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0))) {
        calls().SQLFreeHandle(SQL_HANDLE_ENV, env);
        // Cleared so that valid() turns false and the destructor does not free the handle a second
        // time.
        handle_ = nullptr;
    }
}

Environment::~Environment() {
    if (handle_)
        calls().SQLFreeHandle(SQL_HANDLE_ENV, handle_);
}

Connection::Connection(Environment& environment) {
    SQLHANDLE dbc = SQL_NULL_HANDLE;
    if (environment.valid() && succeeded(calls().SQLAllocHandle(SQL_HANDLE_DBC, environment.handle(), &dbc)))
        handle_ = dbc;
}

Connection::~Connection() {
    if (!handle_)
        return;
    // A connection that is still open cannot be freed, so disconnecting comes first. Disconnecting
    // also drops the connection's statements, so Statement objects must be destroyed before their
    // Connection.
    if (connected_)
        calls().SQLDisconnect(handle_);
    calls().SQLFreeHandle(SQL_HANDLE_DBC, handle_);
}

bool Connection::driverConnect(const std::u16string& connectionString, Failure& failure) {
    if (!handle_) {
        // Where the driver manager cannot be loaded, the loader's own message says why.
        const std::string& missing = driverManager().error();
        failure.message =
            missing.empty() ? u"ODBC connection handle cannot be allocated" : platform::utf8ToUtf16(missing);
        return false;
    }
    std::u16string text = connectionString;
    SQLWCHAR out[1024] = {};
    SQLSMALLINT outLength = 0;
    // With no prompt, a connection string that lacks something the driver needs fails instead of
    // opening a dialog. The completed string returned in out is not used.
    const SQLRETURN rc =
        calls().SQLDriverConnectW(handle_, nullptr, wide(text), static_cast<SQLSMALLINT>(text.size()), out,
                                  1024, &outLength, SQL_DRIVER_NOPROMPT);
    if (!succeeded(rc)) {
        diagnose(SQL_HANDLE_DBC, handle_, failure);
        return false;
    }
    // Set only after success: the Statement constructor and the disconnect in the destructor
    // depend on it.
    connected_ = true;
    return true;
}

bool Connection::supportsTables() {
    SQLUSMALLINT supported = SQL_FALSE;
    return handle_ && succeeded(calls().SQLGetFunctions(handle_, SQL_API_SQLTABLES, &supported)) &&
           supported == SQL_TRUE;
}

// Without an open connection the handle stays null, and the methods then answer with their failure
// values: false, 0 columns, -1 from fetch, or Value::Failed.
Statement::Statement(Connection& connection) {
    SQLHANDLE stmt = SQL_NULL_HANDLE;
    if (connection.connected() &&
        succeeded(calls().SQLAllocHandle(SQL_HANDLE_STMT, connection.handle(), &stmt)))
        handle_ = stmt;
}

Statement::~Statement() {
    if (handle_)
        calls().SQLFreeHandle(SQL_HANDLE_STMT, handle_);
}

bool Statement::tables(const std::u16string& tableType, Failure& failure) {
    if (!handle_) {
        failure.message = u"ODBC statement handle cannot be allocated";
        return false;
    }
    std::u16string type = tableType;
    SQLRETURN rc;
    // A driver running asynchronously is polled by repeating the call on the same handle until it
    // gives a final result.
    do {
        rc = calls().SQLTablesW(handle_, nullptr, 0, nullptr, 0, nullptr, 0,
                                type.empty() ? nullptr : wide(type), type.empty() ? 0 : SQL_NTS);
    } while (rc == SQL_STILL_EXECUTING);
    if (!succeeded(rc)) {
        diagnose(SQL_HANDLE_STMT, handle_, failure);
        return false;
    }
    return true;
}

bool Statement::execDirect(const std::u16string& text, Failure& failure) {
    if (!handle_) {
        failure.message = u"ODBC statement handle cannot be allocated";
        return false;
    }
    std::u16string statement = text;
    const SQLRETURN rc =
        calls().SQLExecDirectW(handle_, wide(statement), static_cast<SQLINTEGER>(statement.size()));
    // No data is not an error here: an update or delete that matches no row returns it.
    if (!succeeded(rc) && rc != SQL_NO_DATA) {
        diagnose(SQL_HANDLE_STMT, handle_, failure);
        return false;
    }
    return true;
}

// 0 stands both for a failed call and for a statement that produced no result set.
int Statement::columnCount() {
    SQLSMALLINT count = 0;
    if (!handle_ || !succeeded(calls().SQLNumResultCols(handle_, &count)))
        return 0;
    return std::max<int>(count, 0);
}

bool Statement::describe(int column, Column& out) {
    SQLWCHAR name[256] = {};
    SQLSMALLINT nameLength = 0, type = 0, digits = 0, nullable = 0;
    SQLULEN size = 0;
    if (!handle_ || !succeeded(calls().SQLDescribeColW(handle_, static_cast<SQLUSMALLINT>(column), name, 256,
                                                       &nameLength, &type, &size, &digits, &nullable)))
        return false;
    out.name.assign(reinterpret_cast<const char16_t*>(name),
                    std::min<std::size_t>(std::max<SQLSMALLINT>(nameLength, 0), 255));
    out.sqlType = type;
    return true;
}

int Statement::fetch(Failure& failure) {
    // A null handle is treated as an error, so it ends in -1 with the general message rather than
    // looking like the end of the rows.
    const SQLRETURN rc = handle_ ? calls().SQLFetch(handle_) : SQL_ERROR;
    if (rc == SQL_NO_DATA)
        return 0;
    if (succeeded(rc))
        return 1;
    diagnose(SQL_HANDLE_STMT, handle_, failure);
    return -1;
}

bool Statement::textData(int column, std::u16string& out, std::size_t maxUnits) {
    out.clear();
    // One read of a bounded buffer: the import keeps 80 characters of a value, the rest is never needed.
    std::u16string buffer(maxUnits + 1, u'\0');
    SQLLEN indicator = 0;
    const SQLRETURN rc =
        calls().SQLGetData(handle_, static_cast<SQLUSMALLINT>(column), SQL_C_WCHAR, wide(buffer),
                           static_cast<SQLLEN>(buffer.size() * sizeof(char16_t)), &indicator);
    if (!succeeded(rc) || indicator == SQL_NULL_DATA)
        return false;
    // The indicator counts bytes, and gives the full length even if the text was cut. With
    // maxUnits 80, an indicator of 10 gives 5 units, while 400 means 200 units and leaves the
    // limit at 80. A negative one, for a total the driver does not know, also leaves the limit.
    std::size_t units = maxUnits;
    if (indicator >= 0 && static_cast<std::size_t>(indicator) / sizeof(char16_t) < maxUnits)
        units = static_cast<std::size_t>(indicator) / sizeof(char16_t);
    // The text ends at its terminator or at the indicated length, whichever comes first.
    out.assign(buffer.data(), std::char_traits<char16_t>::length(buffer.data()));
    if (out.size() > units)
        out.resize(units);
    return true;
}

namespace {

// T must be the C type that kind names, since the driver writes a fixed-size value and does not go
// by the buffer length. For a null value out is not written, which is why the callers set it to 0
// first.
template <class T> Statement::Value binaryData(void* handle, int column, SQLSMALLINT kind, T& out) {
    SQLLEN indicator = 0;
    const SQLRETURN rc =
        calls().SQLGetData(handle, static_cast<SQLUSMALLINT>(column), kind, &out, sizeof out, &indicator);
    if (!succeeded(rc))
        return Statement::Value::Failed;
    return indicator == SQL_NULL_DATA ? Statement::Value::Null : Statement::Value::Present;
}

} // namespace

Statement::Value Statement::doubleData(int column, double& out) {
    out = 0;
    return handle_ ? binaryData(handle_, column, SQL_C_DOUBLE, out) : Value::Failed;
}

Statement::Value Statement::integerData(int column, std::int64_t& out) {
    out = 0;
    return handle_ ? binaryData(handle_, column, SQL_C_SBIGINT, out) : Value::Failed;
}

Statement::Value Statement::floatData(int column, float& out) {
    out = 0;
    return handle_ ? binaryData(handle_, column, SQL_C_FLOAT, out) : Value::Failed;
}

bool Statement::isDoubleType(std::int16_t sqlType) {
    // In ODBC, SQL_FLOAT is a double-precision type; the single-precision one is SQL_REAL. Decimal
    // and numeric columns match none of the three tests.
    return sqlType == SQL_DOUBLE || sqlType == SQL_FLOAT;
}

bool Statement::isSingleType(std::int16_t sqlType) {
    return sqlType == SQL_REAL;
}

bool Statement::isIntegerType(std::int16_t sqlType) {
    return sqlType == SQL_INTEGER || sqlType == SQL_SMALLINT || sqlType == SQL_TINYINT ||
           sqlType == SQL_BIGINT;
}

std::vector<std::u16string> installedDriverNames() {
    std::vector<std::u16string> names;
    std::u16string buffer(3072, u'\0');
    WORD used = 0;
    const OdbcInstallerCalls* installer = installerCalls();
    if (!installer ||
        !installer->SQLGetInstalledDriversW(wide(buffer), static_cast<WORD>(buffer.size()), &used))
        return names;
    // Names each ended by a zero, the list by an empty name; the buffer's end closes it too.
    std::size_t from = 0;
    // For "AB", zero, "CD", zero, zero, the names start at 0 and 3; position 6 holds the empty
    // name and ends the loop.
    while (from < buffer.size() && buffer[from] != u'\0') {
        std::size_t end = from;
        while (end < buffer.size() && buffer[end] != u'\0')
            ++end;
        names.emplace_back(buffer, from, end - from);
        from = end + 1;
    }
    return names;
}

} // namespace odbc
