#pragma once

#include <QLocalServer>
#include <QObject>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "control_commands.h"
#include "control_events.h"

class ControlClient;
class Session;

// The console's control socket: a local socket that lab software drives the
// console's session through, on the session thread's event loop. At most 16
// clients at once; a further one is told so and closed.
class ControlServer : public QObject {
    Q_OBJECT
public:
    static constexpr std::size_t MAX_CLIENTS = 16;

    ControlServer(Session& session, std::function<std::string()> portName);
    ~ControlServer() override;

    // Listens at the path, in a folder only this account can enter (0700); the
    // socket is 0600. A socket file left by a console that was killed is
    // replaced. The reason when it cannot listen.
    std::optional<std::string> listen(const std::string& path);

    std::size_t clientCount() const { return clients_.size(); }

private:
    void accept(int descriptor);
    void publish(const std::string& line);
    void forget(ControlClient* client);

    // Hands each connection's descriptor over, so a client is served without
    // QLocalSocket's buffering, which closes both ways when the client closes
    // its sending side and loses the replies still to come.
    class Listener : public QLocalServer {
    public:
        std::function<void(int descriptor)> connected;

    protected:
        void incomingConnection(quintptr descriptor) override { connected(static_cast<int>(descriptor)); }
    };

    ControlCommands commands_;
    ControlEvents events_;
    Listener server_;
    std::vector<ControlClient*> clients_;
    std::string path_;
};
