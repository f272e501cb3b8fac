#pragma once
// unixODBC behind small RAII adapters: each handle kind is one class, each method names the ODBC call it
// makes, and every handle is freed when its owner goes, whatever path a read takes. Texts are UTF-16 (the
// driver manager's SQLWCHAR is 16 bits wide).

#include <cstdint>
#include <string>
#include <vector>

namespace odbc {

// The diagnostic text of the last failed call on a handle (SQLGetDiagRecW), at most 255 units.
struct Failure {
    std::u16string message;
};

class Environment {
public:
    // SQLAllocHandle(SQL_HANDLE_ENV) and SQLSetEnvAttr(SQL_ATTR_ODBC_VERSION, 3).
    Environment();
    ~Environment(); // SQLFreeHandle
    Environment(const Environment&) = delete;
    Environment& operator=(const Environment&) = delete;
    bool valid() const { return handle_ != nullptr; }
    void* handle() const { return handle_; }

private:
    void* handle_ = nullptr;
};

class Connection {
public:
    // SQLAllocHandle(SQL_HANDLE_DBC).
    explicit Connection(Environment& environment);
    ~Connection(); // SQLDisconnect when connected, SQLFreeHandle
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // SQLDriverConnectW without a prompt.
    bool driverConnect(const std::u16string& connectionString, Failure& failure);
    // SQLGetFunctions(SQL_API_SQLTABLES).
    bool supportsTables();
    bool connected() const { return connected_; }
    void* handle() const { return handle_; }

private:
    void* handle_ = nullptr;
    bool connected_ = false;
};

class Statement {
public:
    // SQLAllocHandle(SQL_HANDLE_STMT).
    explicit Statement(Connection& connection);
    ~Statement(); // SQLFreeHandle
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    // SQLTablesW with no catalog, schema or name pattern; tableType empty: every type. Repeated while the
    // driver is still executing.
    bool tables(const std::u16string& tableType, Failure& failure);
    // SQLExecDirectW.
    bool execDirect(const std::u16string& text, Failure& failure);
    // SQLNumResultCols.
    int columnCount();
    struct Column {
        std::u16string name;
        std::int16_t sqlType = 0;
    };
    // SQLDescribeColW of column 1..columnCount.
    bool describe(int column, Column& out);
    // SQLFetch: 1 a row, 0 the end, -1 an error.
    int fetch(Failure& failure);
    // SQLGetData(SQL_C_WCHAR) of column 1..n: false for null; at most maxUnits units are kept.
    bool textData(int column, std::u16string& out, std::size_t maxUnits);
    // SQLGetData(SQL_C_DOUBLE) and SQLGetData(SQL_C_SBIGINT): the value as a number, not as the driver's
    // text of it. Null when the value is null; Failed when the driver cannot convert it.
    enum class Value { Present, Null, Failed };
    Value doubleData(int column, double& out);
    Value integerData(int column, std::int64_t& out);
    // SQLGetData(SQL_C_FLOAT), for single-precision columns.
    Value floatData(int column, float& out);
    // The kinds of SQL column whose values the driver holds as binary floating point or integers.
    static bool isDoubleType(std::int16_t sqlType);
    static bool isSingleType(std::int16_t sqlType);
    static bool isIntegerType(std::int16_t sqlType);
    void* handle() const { return handle_; }

private:
    void* handle_ = nullptr;
};

// The installed driver names (SQLGetInstalledDriversW into a buffer of 3072 units); empty when the call
// fails.
std::vector<std::u16string> installedDriverNames();

} // namespace odbc
