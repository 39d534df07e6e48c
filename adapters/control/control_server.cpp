#include "control_server.h"

#include <algorithm>
#include <filesystem>

#include <sys/stat.h>

#include "control_client.h"
#include "control_protocol.h"
#include "control_socket_place.h"

ControlServer::ControlServer(Session& session, std::function<std::string()> portName)
    : commands_(session, std::move(portName)), events_(session, [this](const std::string& line) { publish(line); })
{
    server_.connected = [this](int descriptor) { accept(descriptor); };
}

ControlServer::~ControlServer()
{
    server_.close();
}

std::optional<std::string> ControlServer::listen(const std::string& path)
{
    const std::string folder = std::filesystem::path(path).parent_path().string();
    if (const auto refused = ControlSocketPlace::prepareFolder(folder))
        return refused;
    // Only one console runs per machine (the instance guard), so a socket file
    // found here was left by one that did not end cleanly.
    QLocalServer::removeServer(QString::fromStdString(path));
    if (!server_.listen(QString::fromStdString(path)))
        return path + ": " + server_.errorString().toStdString();
    chmod(path.c_str(), 0600);
    path_ = path;
    return std::nullopt;
}

void ControlServer::accept(int descriptor)
{
    auto* client = new ControlClient(descriptor, commands_, this);
    connect(client, &ControlClient::gone, this, &ControlServer::forget);
    if (clients_.size() >= MAX_CLIENTS) {
        client->turnAway(
            QByteArray::fromStdString(ControlProtocol::errorLine(std::nullopt, "too many clients: at most 16 at once")));
        return;
    }
    clients_.push_back(client);
}

void ControlServer::publish(const std::string& line)
{
    // A client that is dropped while this runs leaves the list only later.
    const std::vector<ControlClient*> clients = clients_;
    for (ControlClient* client : clients) {
        if (client->subscribed())
            client->sendEvent(line);
    }
}

void ControlServer::forget(ControlClient* client)
{
    std::erase(clients_, client);
    client->deleteLater();
}
