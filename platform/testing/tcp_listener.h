#pragma once

// TCP endpoints on 127.0.0.1 for network tests: one that accepts connections, one that refuses
// them, and one that never answers (its queue of pending connections is kept full, so new
// attempts are dropped without a word, as a server behind a silent firewall would do).

#include <cstdint>
#include <memory>

namespace vumo::test {

class TcpListener {
public:
    enum class Behaviour : uint8_t {
        Accepting,
        Refusing,
        Silent,
    };
    explicit TcpListener(Behaviour behaviour);
    ~TcpListener();
    TcpListener(TcpListener const&) = delete;
    TcpListener& operator=(TcpListener const&) = delete;

    // The port on 127.0.0.1; 0 when the endpoint could not be set up.
    uint16_t port() const { return m_port; }

private:
    struct Sockets;
    std::unique_ptr<Sockets> m_sockets;
    uint16_t m_port = 0;
};

} // namespace vumo::test
