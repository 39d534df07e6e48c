#pragma once

#include <memory>
#include <string>
#include <vector>

class QMessageBox;

// While a request from outside the screen is served (a command on the control
// socket), the console's message boxes open without waiting: each stays on the
// screen until the operator presses OK, and its text is kept for the request's
// answer. The operator's own commands wait on their boxes as before. A box whose
// caption and text are already open from an earlier request comes to the front
// instead of opening twice, so a burst of refused requests opens one box.
// Console thread only; one request at a time.
class RequestMessages {
public:
    RequestMessages();
    ~RequestMessages();
    RequestMessages(const RequestMessages&) = delete;
    RequestMessages& operator=(const RequestMessages&) = delete;

    // The texts of the boxes shown while this request was served, in order.
    const std::vector<std::string>& texts() const { return texts_; }

    // Shows the box: modal and returning once it is dismissed, or, while a
    // request is served, at once.
    static void show(std::unique_ptr<QMessageBox> box);

private:
    std::vector<std::string> texts_;
    RequestMessages* outer_;
};
