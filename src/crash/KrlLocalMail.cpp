/*
 * Sends a composed message through a sendmail-style program named by LocalMailAgent. The
 * recipients become bare addresses passed as arguments after "--". The message text, with CR LF
 * turned into LF, is written to the program's standard input over a socket pair. One deadline
 * taken from LocalMailAgentWaitMs covers both writing and waiting for the exit, and success needs
 * both a full write and exit code 0.
 */
#include "crash/KrlLocalMail.h"

#include <QtGlobal>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

// posix_spawn is handed this process's environment.
extern char** environ;

namespace krl {

std::string LocalMailAgent = "/usr/sbin/sendmail";
std::atomic<int> LocalMailAgentWaitMs{60000};

namespace {

// Bare addresses of the list; empty when one of them is unsafe.
std::vector<std::string> BareAddresses(const WideString& recipients)
{
    WideString list = recipients;
    NormalizeAddressList(list);
    std::vector<std::string> out;
    size_t start = 0;
    while (start < list.size()) {
        size_t end = list.find(u',', start);
        if (end == WideString::npos)
            end = list.size();
        const AnsiString encoded = EncodeMailAddress(TrimmedW(list.substr(start, end - start)), false);
        start = end + 1;
        // Each encoded entry must hold a nonempty "<...>" part, whose inside is kept: "Name <box>"
        // gives "box". One entry without it empties the whole result.
        const size_t open = encoded.find('<'), close = encoded.find('>', open);
        if (open == AnsiString::npos || close == AnsiString::npos || close <= open + 1)
            return {};
        out.push_back(encoded.substr(open + 1, close - open - 1));
    }
    return out;
}

using TClock = std::chrono::steady_clock;

// The whole text, unless the agent stops reading it before the deadline.
bool WriteAll(int fd, const std::string& text, TClock::time_point until)
{
    size_t done = 0;
    while (done < text.size()) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - TClock::now());
        pollfd p{fd, POLLOUT, 0};
        // Once the deadline has passed, poll is skipped and the write fails; MSG_NOSIGNAL turns a
        // closed reader into an error instead of SIGPIPE.
        const int rc = left.count() > 0 ? poll(&p, 1, int(left.count())) : 0;
        if (rc < 0 && errno == EINTR)
            continue;
        if (rc <= 0)
            return false;
        const ssize_t n = send(fd, text.data() + done, text.size() - done, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK))
            continue;
        if (n <= 0)
            return false;
        done += size_t(n);
    }
    return true;
}

bool WaitForExit(pid_t pid, TClock::time_point until)
{
    int status = 0;
    while (true) {
        const pid_t rc = waitpid(pid, &status, WNOHANG);
        if (rc == pid)
            return WIFEXITED(status) && WEXITSTATUS(status) == 0;
        if (rc < 0 && errno != EINTR)
            return false;
        // After the deadline the agent is killed and reaped, so no child is left behind.
        if (std::chrono::steady_clock::now() > until) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            qWarning("The local mail agent did not end in time");
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

} // namespace

bool SendViaLocalAgent(const TMailMessage& message)
{
    if (LocalMailAgent.empty() || access(LocalMailAgent.c_str(), X_OK) != 0)
        return false;
    const std::vector<std::string> recipients = BareAddresses(message.recipients);
    const AnsiString text = ComposeMailMessage(message);
    if (recipients.empty() || text.empty())
        return false;
    // -oi: a line with a single "." does not end the message.
    std::vector<std::string> args{LocalMailAgent, "-oi", "--"};
    args.insert(args.end(), recipients.begin(), recipients.end());
    // argv points into args, which must stay alive until posix_spawn has run.
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    int channel[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, channel) != 0)
        return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child's stdin is the socket's other end; dup2 clears the close-on-exec flag only on that
    // copy.
    posix_spawn_file_actions_adddup2(&actions, channel[1], STDIN_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    const int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent closes its copy of the child's end, so the agent sees the end of the message once
    // channel[0] is closed.
    close(channel[1]);
    if (rc != 0) {
        close(channel[0]);
        qWarning("Could not start the local mail agent %s", LocalMailAgent.c_str());
        return false;
    }
    // Line ends go as LF, as the agent expects local text.
    std::string lf;
    lf.reserve(text.size());
    // Only a CR directly before LF is dropped; a lone CR stays.
    for (size_t i = 0; i < text.size(); ++i)
        if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n'))
            lf += text[i];
    // The agent has LocalMailAgentWaitMs to take the message and end.
    const auto until = TClock::now() + std::chrono::milliseconds(LocalMailAgentWaitMs.load());
    const bool written = WriteAll(channel[0], lf, until);
    // Closed before waiting so the agent sees the end of input; the wait runs even after a failed
    // write, so the child gets reaped.
    close(channel[0]);
    return WaitForExit(pid, until) && written;
}

} // namespace krl
