#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

// A stand-in for SQL Server's logon, on 127.0.0.1: it answers the pre-login of a TDS client and
// refuses every login with error 18456, as the server does for a wrong user or password. Enough
// to see the server's numbered error travel through FreeTDS, unixODBC and Qt to the program.
class FakeTdsLogin {
public:
    FakeTdsLogin();
    ~FakeTdsLogin();
    bool listening() const { return m_socket >= 0; }
    uint16_t port() const { return m_port; }
    // How many logins were refused so far.
    int refused() const { return m_refused; }
    // The user and password of the last login, as they arrived.
    std::string user() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_user;
    }
    std::string password() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_password;
    }

private:
    void serve();
    void answer(int client);

    int m_socket = -1;
    uint16_t m_port = 0;
    std::atomic<bool> m_stop { false };
    std::atomic<int> m_refused { 0 };
    mutable std::mutex m_mutex;
    std::string m_user;
    std::string m_password;
    std::thread m_thread;
};
