#include "FakeTdsServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

using Bytes = FakeTdsServer::Bytes;

// One whole TDS message from the client (packets until the end-of-message flag); false when the
// client went away or took too long.
bool readMessage(int client, uint8_t* type, Bytes* payload)
{
    // answer reuses one buffer for every message, so each read starts empty.
    payload->clear();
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
        // Bytes 2-3 hold the packet's big-endian length, header included: 0x00 0x2A is 42 bytes,
        // leaving 34 of payload.
        size_t rest = size_t((header[2] << 8) | header[3]) - sizeof header;
        while (rest > 0) {
            uint8_t buffer[4096];
            pollfd p { client, POLLIN, 0 };
            if (poll(&p, 1, 5000) <= 0)
                return false;
            const ssize_t n = recv(client, buffer, std::min(rest, sizeof buffer), 0);
            if (n <= 0)
                return false;
            payload->insert(payload->end(), buffer, buffer + n);
            rest -= size_t(n);
        }
        // Status bit 0x01 marks the message's last packet; otherwise the next packet's payload is
        // appended.
        if (header[1] & 0x01)
            return true;
    }
}

void sendMessage(int client, const Bytes& payload)
{
    // Header: type, status, length (set below), two SPID bytes, packet id 1, window 0; the whole
    // reply goes in one packet.
    Bytes packet { 0x04, 0x01, 0, 0, 0, 0, 1, 0 }; // tabular result, end of message
    const size_t length = payload.size() + 8;
    // A reply with an 18-byte payload gets length 26, written as 0x00 0x1A.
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

// UTF-8 to code points (enough for the Latin texts of the tests).
std::u32string codePoints(const std::string& utf8)
{
    std::u32string out;
    for (size_t i = 0; i < utf8.size();) {
        const uint8_t c = uint8_t(utf8[i]);
        // The lead byte gives the count of continuation bytes: "é" is C3 A9, so extra is 1, cp
        // starts as 0xC3 & 0x1F = 3, and (3 << 6) | 0x29 gives 0xE9.
        const int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
        char32_t cp = extra == 0 ? c : c & (0x3F >> extra);
        // A sequence cut off by the string's end keeps only the bits read so far.
        for (int k = 1; k <= extra && i + size_t(k) < utf8.size(); ++k)
            cp = (cp << 6) | (uint8_t(utf8[i + size_t(k)]) & 0x3F);
        out.push_back(cp);
        i += size_t(extra) + 1;
    }
    return out;
}

void ucs2(Bytes& b, const std::string& utf8)
{
    // Each code point is written as one little-endian 16-bit unit.
    for (char32_t c : codePoints(utf8))
        le16(b, unsigned(c));
}

void bVarchar(Bytes& b, const std::string& ascii)
{
    // The length byte counts characters, not bytes.
    b.push_back(uint8_t(ascii.size()));
    ucs2(b, ascii);
}

// A text of the login record: its offset and length (in characters) stand at `at`. The
// password is scrambled on the wire (each byte's halves swapped, then XOR 0xA5).
std::string loginText(const Bytes& login, size_t at, bool scrambled)
{
    if (login.size() < at + 4)
        return {};
    // The offset is relative to the login record's start; of each two-byte character only the low
    // byte is kept.
    const size_t offset = login[at] | (login[at + 1] << 8);
    const size_t length = login[at + 2] | (login[at + 3] << 8);
    std::string out;
    for (size_t i = 0; i < length && offset + 2 * i + 1 < login.size(); ++i) {
        uint8_t c = login[offset + 2 * i];
        if (scrambled) {
            // Undoes the client's swap-then-XOR in reverse order: wire byte 0xB3 XOR 0xA5 is 0x16,
            // and swapping the halves gives 0x61, "a".
            c ^= 0xA5;
            c = uint8_t((c << 4) | (c >> 4));
        }
        out.push_back(char(c));
    }
    return out;
}

std::string requestText(const Bytes& payload)
{
    std::string out;
    // Decodes the payload as two-byte characters from offset 0 and again from offset 1, so the
    // text is readable whatever the alignment after the headers; unprintable characters become
    // \x01 and each pass ends in a newline.
    for (size_t start = 0; start < 2; ++start) {
        for (size_t i = start; i + 1 < payload.size(); i += 2) {
            const unsigned c = payload[i] | (payload[i + 1] << 8);
            out.push_back(c >= 0x20 && c < 0x7F ? char(c) : '\x01');
        }
        out.push_back('\n');
    }
    // And the bytes themselves, for values sent in a single-byte character set.
    for (uint8_t c : payload)
        out.push_back(c >= 0x20 && c < 0x7F ? char(c) : '\x01');
    return out;
}

Bytes doneToken(unsigned status, unsigned command, uint64_t count)
{
    // DONE token: status, current command, then an eight-byte row count.
    Bytes b { 0xFD };
    le16(b, status);
    le16(b, command);
    for (int i = 0; i < 8; ++i)
        b.push_back(uint8_t((count >> (8 * i)) & 0xFF));
    return b;
}

} // namespace

FakeTdsServer::FakeTdsServer(Responder responder)
    : m_responder(std::move(responder))
{
    m_socket = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    // Port 0 lets the system choose; getsockname reads the chosen port back. On any failure no
    // thread starts and listening stays false.
    if (m_socket < 0 || bind(m_socket, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0
        || listen(m_socket, 4) != 0 || getsockname(m_socket, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
        if (m_socket >= 0)
            close(m_socket);
        m_socket = -1;
        return;
    }
    m_port = ntohs(address.sin_port);
    // The thread starts only after m_port is set.
    m_thread = std::thread([this] { serve(); });
}

FakeTdsServer::~FakeTdsServer()
{
    // serve sees m_stop within its 100 ms poll; a client's pending read in answer can still hold
    // the join for up to its 5 s timeout.
    m_stop = true;
    if (m_thread.joinable())
        m_thread.join();
    if (m_socket >= 0)
        close(m_socket);
}

std::string FakeTdsServer::user() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_user;
}

std::string FakeTdsServer::password() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_password;
}

std::vector<std::string> FakeTdsServer::requests() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_requests;
}

void FakeTdsServer::serve()
{
    // Only accepted clients count toward the limit of eight.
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

void FakeTdsServer::answer(int client)
{
    uint8_t type = 0;
    Bytes message;
    if (!readMessage(client, &type, &message) || type != 0x12) // pre-login
        return;
    // VERSION and ENCRYPTION (not supported: the login goes on in the clear), then the terminator.
    sendMessage(client, { 0x00, 0, 11, 0, 6, 0x01, 0, 17, 0, 1, 0xFF, 0x0F, 0x00, 0x07, 0xD0, 0x00, 0x00, 0x02 });
    // The login record's user name reference stands at byte 40 and the password's at byte 44.
    if (!readMessage(client, &type, &message) || type != 0x10) // login
        return;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_user = loginText(message, 40, false);
        m_password = loginText(message, 44, true);
    }
    if (!m_responder) {
        ++m_refused;
        // user() takes the mutex again, which works because the scoped lock above has already been
        // released.
        sendMessage(client, error(18456, "Login failed for user '" + user() + "'."));
        return;
    }
    Bytes ack;
    // LOGINACK body: interface, TDS version, program name, program version.
    ack.push_back(0x01); // T-SQL
    for (uint8_t v : { 0x74, 0x00, 0x00, 0x04 }) // TDS 7.4
        ack.push_back(v);
    bVarchar(ack, "FakeSQL");
    for (uint8_t v : { 0x0F, 0x00, 0x07, 0xD0 })
        ack.push_back(v);
    // As a real server: the database, then the collation (Latin1_General_CI_AS, Windows-1252).
    Bytes reply;
    {
        // ENVCHANGE type 1: the new database, then the old one.
        Bytes change { 0x01 };
        bVarchar(change, "PATIENT_DATA");
        bVarchar(change, "master");
        reply.push_back(0xE3);
        le16(reply, unsigned(change.size()));
        reply.insert(reply.end(), change.begin(), change.end());
        // ENVCHANGE type 7: a new value of five collation bytes and an empty old value.
        const Bytes collation { 0xE3, 8, 0, 0x07, 5, 0x09, 0x04, 0xD0, 0x00, 0x34, 0 };
        reply.insert(reply.end(), collation.begin(), collation.end());
    }
    reply.push_back(0xAD);
    le16(reply, unsigned(ack.size()));
    reply.insert(reply.end(), ack.begin(), ack.end());
    const Bytes end = done();
    reply.insert(reply.end(), end.begin(), end.end());
    sendMessage(client, reply);

    // Batches (0x01) and procedure calls (0x03) until the client leaves.
    while (!m_stop && readMessage(client, &type, &message)) {
        // Status 0x0020 on the DONE acknowledges the cancel.
        if (type == 0x06) // attention: acknowledge the cancel
        {
            sendMessage(client, doneToken(0x0020, 0, 0));
            continue;
        }
        std::string text = requestText(message);
        // A transaction request (begin 5, commit 7, rollback 8) carries no text: name it.
        if (type == 0x0E && message.size() >= 4) {
            // A transaction request starts with ALL_HEADERS, whose first four bytes give its total
            // length; the request type follows it. With a header length of 22, bytes 22 and 23
            // holding 5 yield "TRANSACTION 5".
            const size_t headers = message[0] | (message[1] << 8) | (message[2] << 16) | (message[3] << 24);
            if (message.size() >= headers + 2)
                text = "TRANSACTION " + std::to_string(message[headers] | (message[headers + 1] << 8));
        }
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_requests.push_back(text);
        }
        // Sent as one message; the responder's bytes must end in a DONE without the 0x0001 "more"
        // flag.
        sendMessage(client, m_responder(text));
    }
}

FakeTdsServer::Bytes FakeTdsServer::rows(const std::vector<Column>& columns, const std::vector<Row>& rows, bool more)
{
    // COLMETADATA: the column count, then each column's user type, flags, type information and
    // name.
    Bytes b { 0x81 };
    le16(b, unsigned(columns.size()));
    for (const Column& c : columns) {
        le32(b, 0); // user type
        le16(b, 0x0001); // nullable
        if (c.type == Type::Int) {
            b.push_back(0x26); // INTN
            b.push_back(4);
        } else {
            // Maximum length 200 bytes, then five collation bytes.
            b.push_back(c.type == Type::NVarChar ? 0xE7 : 0xA7); // NVARCHAR, VARCHAR
            le16(b, 200);
            for (uint8_t v : { 0x09, 0x04, 0xD0, 0x00, 0x34 }) // Latin1_General_CI_AS
                b.push_back(v);
        }
        bVarchar(b, c.name);
    }
    for (const Row& row : rows) {
        b.push_back(0xD1);
        for (size_t i = 0; i < columns.size(); ++i) {
            // A row shorter than the column list gets NULL for the missing columns.
            const std::optional<std::string>& v = i < row.size() ? row[i] : std::nullopt;
            if (columns[i].type == Type::Int) {
                // An INTN NULL is length 0; a character NULL is length 0xFFFF.
                if (!v) {
                    b.push_back(0);
                    continue;
                }
                b.push_back(4);
                // std::stol throws on text that is not a number.
                le32(b, uint32_t(std::stol(*v)));
            } else if (!v) {
                le16(b, 0xFFFF);
            } else if (columns[i].type == Type::NVarChar) {
                Bytes text;
                ucs2(text, *v);
                // The NVARCHAR length is in bytes, two per character.
                le16(b, unsigned(text.size()));
                b.insert(b.end(), text.begin(), text.end());
            } else {
                const std::u32string text = codePoints(*v);
                le16(b, unsigned(text.size()));
                for (char32_t c : text)
                    b.push_back(uint8_t(c < 0x100 ? c : '?'));
            }
        }
    }
    // Status 0x0010 marks the count as valid, and 0x0001 says more results follow; 0xC1 is the
    // SELECT command. Three rows without more give status 0x0010 and count 3.
    const Bytes end = doneToken(0x0010 | (more ? 0x0001 : 0), 0xC1, rows.size());
    b.insert(b.end(), end.begin(), end.end());
    return b;
}

FakeTdsServer::Bytes FakeTdsServer::error(uint32_t number, const std::string& text, bool more)
{
    Bytes e;
    le32(e, number);
    e.push_back(1); // state
    // ERROR token order: number, state, class, message, server name, procedure name, line.
    e.push_back(16); // class
    le16(e, unsigned(text.size()));
    ucs2(e, text);
    bVarchar(e, "FAKESQL");
    bVarchar(e, "");
    le32(e, 1); // line
    Bytes b { 0xAA };
    le16(b, unsigned(e.size()));
    b.insert(b.end(), e.begin(), e.end());
    // Status 0x0002 flags the error.
    const Bytes end = doneToken(0x0002 | (more ? 0x0001 : 0), 0, 0);
    b.insert(b.end(), end.begin(), end.end());
    return b;
}

FakeTdsServer::Bytes FakeTdsServer::done()
{
    return doneToken(0, 0, 0);
}
