/*
 * Starts a private dbus-daemon, points DBUS_SESSION_BUS_ADDRESS at it and starts a dbus-monitor
 * that prints only LauncherEntry Update signals, waiting until the monitor is listening. Missing()
 * should be checked first: when it is not empty, no update will ever be seen. Updates() reads what
 * the monitor has printed since it started and parses all of it again on each call, and
 * WaitForUpdates() polls it. The bus must exist before the code under test connects to the session
 * bus, since only later connections see the changed address. The destructor kills both processes
 * and puts the previous address back.
 */
#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <ostream>
#include <vector>

// A session bus of the test's own (dbus-daemon) with a monitor (dbus-monitor)
// of the launcher-entry updates sent on it: what a task manager or a dock
// would show on the program's button. While it lives, the process's
// DBUS_SESSION_BUS_ADDRESS names this bus.
class LauncherEntryBus {
public:
    // progress stays -1 when the signal carries no progress property; visible stays false until
    // progress-visible is read.
    struct Update {
        QString app;
        double progress = -1;
        bool visible = false;
        bool operator==(const Update&) const = default;
        // googletest uses PrintTo to show an Update in failure messages.
        friend void PrintTo(const Update& u, std::ostream* os)
        {
            *os << "{" << u.app.toStdString() << ", " << u.progress << ", " << (u.visible ? "shown" : "hidden") << "}";
        }
    };

    // Whether the variable was set is kept apart from its value, so that an unset variable is
    // unset again and not left empty.
    LauncherEntryBus()
        : before_(qgetenv("DBUS_SESSION_BUS_ADDRESS")), hadBefore_(qEnvironmentVariableIsSet("DBUS_SESSION_BUS_ADDRESS"))
    {
        // Both tools are looked for before anything starts, so a missing one leaves no process
        // running and the environment untouched.
        for (const char* tool : {"dbus-daemon", "dbus-monitor"})
            if (QStandardPaths::findExecutable(QLatin1String(tool)).isEmpty()) {
                missing_ = QStringLiteral("%1 is missing (Debian packages dbus-daemon and dbus-bin)").arg(QLatin1String(tool));
                return;
            }
        // --nofork keeps the daemon a child that kill() can end; --print-address=1 writes its
        // address as the first line of its output.
        daemon_.start(QStringLiteral("dbus-daemon"), {QStringLiteral("--session"), QStringLiteral("--nofork"),
                                                      QStringLiteral("--nopidfile"), QStringLiteral("--print-address=1")});
        // Waits up to 10 s for each chunk until a whole line is there; a silent daemon ends the
        // loop with nothing to read.
        while (!daemon_.canReadLine() && daemon_.waitForReadyRead(10000)) {
        }
        address_ = QString::fromLocal8Bit(daemon_.readLine()).trimmed();
        // An empty address means the daemon failed or was too slow; the environment is then left
        // as it was.
        if (address_.isEmpty()) {
            missing_ = QStringLiteral("dbus-daemon did not start: ") + QString::fromLocal8Bit(daemon_.readAllStandardError());
            return;
        }
        // Set only after the daemon runs, so the program's later connections go to this bus.
        qputenv("DBUS_SESSION_BUS_ADDRESS", address_.toLocal8Bit());
        // A monitor sees the signals from the moment it has given up its own
        // name (its "NameLost" is printed).
        monitor_.start(QStringLiteral("dbus-monitor"),
                       {QStringLiteral("--address"), address_, QStringLiteral("--monitor"),
                        QStringLiteral("type='signal',interface='com.canonical.Unity.LauncherEntry',member='Update'")});
        // Everything read here stays in output_, so signals printed before NameLost are still
        // parsed by Updates(); the loop also ends after 10 s without output.
        while (!output_.contains("member=NameLost") && monitor_.waitForReadyRead(10000))
            output_ += monitor_.readAllStandardOutput();
        if (!output_.contains("member=NameLost"))
            missing_ = QStringLiteral("dbus-monitor did not start: ") + QString::fromLocal8Bit(monitor_.readAllStandardError());
    }

    ~LauncherEntryBus()
    {
        // The monitor is ended before the daemon it listens to.
        for (QProcess* p : {&monitor_, &daemon_}) {
            if (p->state() != QProcess::NotRunning) {
                p->kill();
                p->waitForFinished(10000);
            }
        }
        if (hadBefore_)
            qputenv("DBUS_SESSION_BUS_ADDRESS", before_);
        else
            qunsetenv("DBUS_SESSION_BUS_ADDRESS");
    }

    LauncherEntryBus(const LauncherEntryBus&) = delete;
    LauncherEntryBus& operator=(const LauncherEntryBus&) = delete;

    // Empty when the bus and its monitor run; otherwise why not.
    QString Missing() const { return missing_; }

    // The updates the monitor has printed so far, in order.
    std::vector<Update> Updates()
    {
        // A zero timeout only collects what is already waiting, without blocking.
        while (monitor_.waitForReadyRead(0)) {
        }
        output_ += monitor_.readAllStandardOutput();
        std::vector<Update> updates;
        // An update counts once its last property is printed.
        std::vector<bool> complete;
        // A line starting with "signal ", "method " or "error " opens a new message; only a signal
        // whose header names member=Update opens an update.
        const QList<QByteArray> lines = output_.split('\n');
        QByteArray key;
        bool inUpdate = false;
        for (const QByteArray& raw : lines) {
            const QByteArray line = raw.trimmed();
            if (line.startsWith("signal ") || line.startsWith("method ") || line.startsWith("error ")) {
                inUpdate = line.startsWith("signal ") && line.contains("member=Update");
                if (inUpdate) {
                    updates.emplace_back();
                    complete.push_back(false);
                }
                key.clear();
                continue;
            }
            if (!inUpdate)
                continue;
            // updates is not empty here, since inUpdate is only true after emplace_back.
            Update& u = updates.back();
            // The first string of an update is the application; each later string is a property
            // key whose value follows as a variant line. mid(8) drops the 8 characters of string
            // and the opening quote, chopped(1) the closing one: string "progress" gives progress.
            if (line.startsWith("string \"")) {
                const QByteArray text = line.mid(8).chopped(1);
                if (u.app.isEmpty())
                    u.app = QString::fromUtf8(text);
                else
                    key = text;
            } else if (line.startsWith("variant ")) {
                // For "variant double 0.5" the words are variant, double, 0.5; value() gives an
                // empty word for a missing index, so a short line matches nothing.
                const QList<QByteArray> words = line.simplified().split(' ');
                if (key == "progress" && words.value(1) == "double")
                    u.progress = words.value(2).toDouble();
                else if (key == "progress-visible" && words.value(1) == "boolean") {
                    // Only progress-visible completes an update, so an update whose printing is
                    // still cut short is left out until a later call.
                    u.visible = words.value(2) == "true";
                    complete.back() = true;
                }
            }
        }
        std::vector<Update> done;
        for (size_t i = 0; i < updates.size(); ++i)
            if (complete[i])
                done.push_back(updates[i]);
        return done;
    }

    // The updates once there are at least `count` (fewer after `ms` milliseconds).
    std::vector<Update> WaitForUpdates(size_t count, int ms = 30000)
    {
        QElapsedTimer clock;
        clock.start();
        std::vector<Update> updates = Updates();
        while (updates.size() < count && !clock.hasExpired(ms)) {
            // At least 1 ms, because a timeout of -1 would make the wait unlimited; at most the
            // time left.
            monitor_.waitForReadyRead(int(std::max<qint64>(1, ms - clock.elapsed())));
            updates = Updates();
        }
        return updates;
    }

private:
    QByteArray before_;
    bool hadBefore_ = false;
    QProcess daemon_, monitor_;
    QString address_, missing_;
    // All monitor output since its start; it only grows.
    QByteArray output_;
};
