#include "platform/testing/tcp_listener.h"
#include "platform/windows/net.h"

#include <windows.h>

#include <winsock2.h>
#include <ws2tcpip.h>

#include <chrono>
#include <vector>

namespace vumo::test {

struct TcpListener::Sockets {
    std::vector<SOCKET> all;
    ~Sockets()
    {
        for (SOCKET s : all)
            closesocket(s);
    }
    SOCKET add(SOCKET s)
    {
        if (s != INVALID_SOCKET)
            all.push_back(s);
        return s;
    }
};

TcpListener::TcpListener(Behaviour behaviour)
    : m_sockets(std::make_unique<Sockets>())
{
    start_winsock();
    SOCKET const server = m_sockets->add(socket(AF_INET, SOCK_STREAM, IPPROTO_TCP));
    if (server == INVALID_SOCKET)
        return;
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    int length = sizeof(address);
    if (bind(server, reinterpret_cast<sockaddr*>(&address), length) != 0
        || getsockname(server, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        return;
    uint16_t const port = ntohs(address.sin_port);
    // A bound port that does not listen answers every attempt with a reset.
    if (behaviour == Behaviour::Refusing) {
        m_port = port;
        return;
    }
    if (listen(server, behaviour == Behaviour::Accepting ? SOMAXCONN : 0) != 0)
        return;
    if (behaviour == Behaviour::Silent) {
        // Nobody accepts: a few connections fill the queue, and later attempts are dropped.
        for (int i = 0; i < 8; ++i) {
            SOCKET const client = m_sockets->add(socket(AF_INET, SOCK_STREAM, IPPROTO_TCP));
            u_long non_blocking = 1;
            ioctlsocket(client, FIONBIO, &non_blocking);
            (void)connect(client, reinterpret_cast<sockaddr*>(&address), sizeof(address));
        }
        Sleep(100);
    }
    m_port = port;
}

TcpListener::~TcpListener() = default;

} // namespace vumo::test
