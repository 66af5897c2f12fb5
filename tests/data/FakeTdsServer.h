#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

// A stand-in for SQL Server on 127.0.0.1, speaking just enough TDS for FreeTDS's ODBC driver:
// the pre-login, the login (refused with 18456, or accepted), then one canned reply for each
// request. It lets the tests watch what the program's statements become on the wire (the SQL
// text, the bound values) and how the server's rows and numbered errors come back, without a
// server. Bounded: a few clients, and it stops with the test.
class FakeTdsServer
{
public:
    using Bytes = std::vector<uint8_t>;
    // The tokens answering one request; `request` is its text (see requests()). Texts of replies
    // are UTF-8.
    using Responder = std::function<Bytes(const std::string& request)>;

    // Without a responder every login is refused.
    explicit FakeTdsServer(Responder responder = {});
    ~FakeTdsServer();
    FakeTdsServer(const FakeTdsServer&) = delete;
    FakeTdsServer& operator=(const FakeTdsServer&) = delete;

    bool listening() const { return m_socket >= 0; }
    uint16_t port() const { return m_port; }
    int refusedLogins() const { return m_refused; }
    // The user and password of the last login, as they arrived.
    std::string user() const;
    std::string password() const;
    // Every request after the login, as text: the UTF-16 characters of its bytes read at both
    // alignments and its bytes as they are, so the SQL text and every text value can be found
    // in it; a transaction request reads "TRANSACTION 5" (begin), 7 (commit) or 8 (rollback).
    std::vector<std::string> requests() const;

    // Replies.
    enum class Type { NVarChar, VarChar, Int };
    struct Column
    {
        std::string name;
        Type type = Type::NVarChar; // VarChar: 8-bit text in Windows-1252 (Latin1_General_CI_AS)
    };
    using Row = std::vector<std::optional<std::string>>;
    // `more`: another result follows in the same reply (a procedure's later statements).
    static Bytes rows(const std::vector<Column>& columns, const std::vector<Row>& rows, bool more = false);
    static Bytes error(uint32_t number, const std::string& text, bool more = false);
    static Bytes done();

private:
    void serve();
    void answer(int client);

    Responder m_responder;
    int m_socket = -1;
    uint16_t m_port = 0;
    std::atomic<bool> m_stop { false };
    std::atomic<int> m_refused { 0 };
    mutable std::mutex m_mutex;
    std::string m_user;
    std::string m_password;
    std::vector<std::string> m_requests;
    std::thread m_thread;
};
