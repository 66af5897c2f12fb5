#include "FakeTdsLogin.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// One whole TDS message from the client (packets until the end-of-message flag); false when the
// client went away or took too long.
bool readMessage(int client, uint8_t* type, Bytes* payload = nullptr)
{
    for (;;) {
        uint8_t header[8];
        size_t got = 0;
        while (got < sizeof header) {
            pollfd p { client, POLLIN, 0 };
            if (poll(&p, 1, 5000) <= 0)
                return false;
            const ssize_t n = recv(client, header + got, sizeof header - got, 0);
            if (n <= 0)
                return false;
            got += size_t(n);
        }
        *type = header[0];
        size_t rest = size_t((header[2] << 8) | header[3]) - sizeof header;
        while (rest > 0) {
            uint8_t buffer[4096];
            pollfd p { client, POLLIN, 0 };
            if (poll(&p, 1, 5000) <= 0)
                return false;
            const ssize_t n = recv(client, buffer, std::min(rest, sizeof buffer), 0);
            if (n <= 0)
                return false;
            if (payload)
                payload->insert(payload->end(), buffer, buffer + n);
            rest -= size_t(n);
        }
        if (header[1] & 0x01)
            return true;
    }
}

void sendMessage(int client, const Bytes& payload)
{
    Bytes packet { 0x04, 0x01, 0, 0, 0, 0, 1, 0 }; // tabular result, end of message
    const size_t length = payload.size() + 8;
    packet[2] = uint8_t(length >> 8);
    packet[3] = uint8_t(length & 0xFF);
    packet.insert(packet.end(), payload.begin(), payload.end());
    (void)!send(client, packet.data(), packet.size(), MSG_NOSIGNAL);
}

void le16(Bytes& b, unsigned v)
{
    b.push_back(uint8_t(v & 0xFF));
    b.push_back(uint8_t((v >> 8) & 0xFF));
}

void le32(Bytes& b, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b.push_back(uint8_t((v >> (8 * i)) & 0xFF));
}

// A text of the login record: its offset and length (in characters) stand at `at`. The
// password is scrambled on the wire (each byte's halves swapped, then XOR 0xA5).
std::string loginText(const Bytes& login, size_t at, bool scrambled)
{
    if (login.size() < at + 4)
        return {};
    const size_t offset = login[at] | (login[at + 1] << 8);
    const size_t length = login[at + 2] | (login[at + 3] << 8);
    std::string out;
    for (size_t i = 0; i < length && offset + 2 * i + 1 < login.size(); ++i) {
        uint8_t c = login[offset + 2 * i];
        if (scrambled) {
            c ^= 0xA5;
            c = uint8_t((c << 4) | (c >> 4));
        }
        out.push_back(char(c));
    }
    return out;
}

void ucs2(Bytes& b, const std::string& ascii)
{
    for (char c : ascii)
        le16(b, uint8_t(c));
}

} // namespace

FakeTdsLogin::FakeTdsLogin()
{
    m_socket = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    if (m_socket < 0 || bind(m_socket, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0
        || listen(m_socket, 4) != 0 || getsockname(m_socket, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
        if (m_socket >= 0)
            close(m_socket);
        m_socket = -1;
        return;
    }
    m_port = ntohs(address.sin_port);
    m_thread = std::thread([this] { serve(); });
}

FakeTdsLogin::~FakeTdsLogin()
{
    m_stop = true;
    if (m_thread.joinable())
        m_thread.join();
    if (m_socket >= 0)
        close(m_socket);
}

void FakeTdsLogin::serve()
{
    // Bounded: at most a few clients, and it stops with the test.
    for (int clients = 0; clients < 8 && !m_stop;) {
        pollfd p { m_socket, POLLIN, 0 };
        if (poll(&p, 1, 100) <= 0)
            continue;
        const int client = accept(m_socket, nullptr, nullptr);
        if (client < 0)
            continue;
        ++clients;
        answer(client);
        close(client);
    }
}

void FakeTdsLogin::answer(int client)
{
    uint8_t type = 0;
    if (!readMessage(client, &type) || type != 0x12) // pre-login
        return;
    // VERSION and ENCRYPTION (not supported: the login goes on in the clear), then the terminator.
    sendMessage(client, { 0x00, 0, 11, 0, 6, 0x01, 0, 17, 0, 1, 0xFF, 0x0F, 0x00, 0x07, 0xD0, 0x00, 0x00, 0x02 });
    Bytes login;
    if (!readMessage(client, &type, &login) || type != 0x10) // login
        return;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_user = loginText(login, 40, false);
        m_password = loginText(login, 44, true);
    }

    const std::string text = "Login failed for user 'clerk'.";
    const std::string server = "FAKESQL";
    Bytes error;
    le32(error, 18456); // number
    error.push_back(1); // state
    error.push_back(14); // class
    le16(error, unsigned(text.size()));
    ucs2(error, text);
    error.push_back(uint8_t(server.size()));
    ucs2(error, server);
    error.push_back(0); // no procedure
    le32(error, 1); // line
    Bytes payload { 0xAA };
    le16(payload, unsigned(error.size()));
    payload.insert(payload.end(), error.begin(), error.end());
    payload.push_back(0xFD); // DONE, with the error flag
    le16(payload, 0x0002);
    le16(payload, 0);
    for (int i = 0; i < 8; ++i)
        payload.push_back(0);
    sendMessage(client, payload);
    ++m_refused;
}
