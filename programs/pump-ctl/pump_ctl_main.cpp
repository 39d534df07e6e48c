// pump-ctl: sends one request to the running console's control socket and
// prints the reply; with "subscribe", prints the console's events until it is
// interrupted.
#include <QCoreApplication>
#include <QFileInfo>
#include <QLocalSocket>

#include <algorithm>
#include <cstdio>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "control_socket_place.h"
#include "ctl_request.h"

namespace {

// The exit statuses that printHelp lists. Status 3 also ends a run whose console stopped answering
// or closed the connection, not only a run that found no console.
constexpr int EXIT_ERROR_REPLY = 1;
constexpr int EXIT_USAGE = 2;
constexpr int EXIT_NO_CONSOLE = 3;
// Each run sends a single request, so a fixed id serves; replyTo passes over lines that carry any
// other id.
constexpr int REQUEST_ID = 1;
constexpr int CONNECT_WAIT_MS = 2000;
// The longest silence awaitReply waits through before a reply; each chunk that arrives without a
// whole line starts a fresh wait.
constexpr int REPLY_WAIT_MS = 10000;

// The commands the console takes, as the help lists them: a command line that
// names any other is refused before a console is looked for.
struct CommandHelp {
    // One help row can stand for several commands: run, home and stop share a row, and each of
    // them counts as known.
    std::vector<std::string_view> names;
    const char* usage;
    const char* meaning;
};

const std::vector<CommandHelp>& commands()
{
    static const std::vector<CommandHelp> all = {
        {{"get_state"}, "get_state", "fields, status lines, remaining times, job, port"},
        {{"set"}, "set CHANNEL FIELD TEXT", "as if typed or picked, e.g. set A \"flow rate\" 1.5"},
        {{"load"}, "load PATH [discard]", "load a program file (discard: unsaved changes)"},
        {{"save"}, "save [PATH]", "save the program (to PATH: as SAVE AS)"},
        {{"run", "home", "stop"}, "run | home | stop", "the console's buttons"},
        {{"dismiss"}, "dismiss", "press OK on the job's open message box"},
        {{"run_sequence"}, "run_sequence PATH", "run a sequence file"},
        {{"pause", "resume"}, "pause | resume", "pause or resume the running sequence"},
        {{"subscribe"}, "subscribe", "print events until interrupted"},
    };
    return all;
}

// Only the command name is checked here; its arguments go to the console unchecked.
bool isCommand(std::string_view name)
{
    return std::ranges::any_of(commands(), [name](const CommandHelp& c) { return std::ranges::count(c.names, name) > 0; });
}

void printHelp()
{
    std::cout << "Usage: pump-ctl COMMAND [ARGS...]\n"
                 "\n"
                 "Sends one request to the running pump-console through its control socket\n"
                 "and prints the reply's data; with subscribe, prints the console's events as\n"
                 "JSON lines until interrupted. Commands:\n";
    for (const CommandHelp& command : commands()) {
        const std::string usage = command.usage;
        // Pads each usage to 26 columns so the meanings line up: "set CHANNEL FIELD TEXT" has 22
        // characters and gets 4 blanks.
        std::cout << "  " << usage << std::string(26 - usage.size(), ' ') << command.meaning << "\n";
    }
    std::cout << "FIELD is one of: syringe size, diameter, flow rate, flow unit, target mode,\n"
                 "target value, target unit, selection.\n"
                 "\n"
                 "The socket: "
              << ControlSocketPlace::socketPath()
              << "\n\n"
                 "  --help     show this text and exit\n"
                 "  --version  show the version and exit\n"
                 "\n"
                 "Exit status: 0 success, 1 an error reply (printed on standard error),\n"
                 "2 a wrong command line, 3 no console listening.\n";
}

int noConsole(const QString& why)
{
    std::cerr << "pump-ctl: " << why.toStdString() << "\n";
    return EXIT_NO_CONSOLE;
}

// Reads lines until the reply to the request comes; events before it are passed over.
int awaitReply(QLocalSocket& socket, bool subscribing)
{
    for (;;) {
        while (!socket.canReadLine()) {
            // Once the socket is no longer connected and nothing is buffered, no more lines can
            // come.
            if (socket.state() != QLocalSocket::ConnectedState && socket.bytesAvailable() == 0)
                return noConsole(QStringLiteral("the console closed the connection"));
            // A failed wait while still connected is a timeout; a failed wait after a disconnect
            // goes back round to the check above.
            if (!socket.waitForReadyRead(REPLY_WAIT_MS) && !socket.canReadLine()) {
                if (socket.state() == QLocalSocket::ConnectedState)
                    return noConsole(QStringLiteral("the console did not answer"));
            }
        }
        // Events, lines that are not JSON and replies with another id all give nothing and are
        // skipped.
        const auto reply = replyTo(socket.readLine().toStdString(), REQUEST_ID);
        if (!reply)
            continue;
        if (!reply->success) {
            std::cerr << "pump-ctl: " << reply->error << "\n";
            return EXIT_ERROR_REPLY;
        }
        // Without subscribe, the reply ends the run; its output is empty when the reply had no
        // data.
        if (!subscribing) {
            std::cout << reply->output << std::flush;
            return 0;
        }
        // For subscribe, the success reply only confirms the subscription; from here on every line
        // is an event.
        break;
    }
    for (;;) {
        while (socket.canReadLine()) {
            // Event lines are copied as they came and flushed one by one, so a reader on a pipe
            // sees each event at once.
            std::cout << socket.readLine().toStdString() << std::flush;
        }
        if (socket.state() != QLocalSocket::ConnectedState)
            return noConsole(QStringLiteral("the console closed the connection"));
        // There is no timeout: a subscriber waits for events for as long as the console keeps the
        // connection open.
        socket.waitForReadyRead(-1);
    }
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::cerr << "Usage: pump-ctl COMMAND [ARGS...]; pump-ctl --help tells more.\n";
        return EXIT_USAGE;
    }
    const std::string_view first = argv[1];
    if (first == "--help") {
        printHelp();
        return 0;
    }
    if (first == "--version") {
        std::cout << "pump-ctl " PUMP_VERSION "\n";
        return 0;
    }
    // An unknown command is refused with status 2 before any socket is opened.
    if (!isCommand(first)) {
        std::cerr << "pump-ctl: unknown command \"" << first << "\"; pump-ctl --help lists the commands.\n";
        return EXIT_USAGE;
    }
    QCoreApplication app(argc, argv);
    // The request's command array is every argument from the command name on: pump-ctl set A "flow
    // rate" 1.5 sends ["set","A","flow rate","1.5"].
    const std::vector<std::string> command(argv + 1, argv + argc);

    QLocalSocket socket;
    const QString path = QString::fromStdString(ControlSocketPlace::socketPath());
    socket.connectToServer(path);
    // Checked after connectToServer: a missing socket file gets its own message, while a file with
    // no listener fails in waitForConnected below with the socket's error text.
    if (!QFileInfo::exists(path))
        return noConsole(QStringLiteral("no console is listening: there is no ") + path);
    if (!socket.waitForConnected(CONNECT_WAIT_MS))
        return noConsole(QStringLiteral("no console is listening on ") + path + QStringLiteral(" (")
                         + socket.errorString() + QLatin1Char(')'));
    const std::string request = requestLine(command, REQUEST_ID);
    socket.write(request.data(), qint64(request.size()));
    socket.waitForBytesWritten(CONNECT_WAIT_MS);
    // Whether events follow the reply is decided by the command name alone.
    return awaitReply(socket, first == "subscribe");
}
