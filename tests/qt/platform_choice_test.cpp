// The choice of Qt's platform plugin before the application exists: which display server wins,
// that the user's choice stands unprobed, the line shown when there is none, and the system's
// probes against real sockets and a real X server.
#include <QTemporaryDir>
#include <QTest>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <cstdlib>
#include <vector>

#include "PlatformChoice.h"

using app::QtPlatform;

// Lets QtPlatform serve as a column type and be compared by QCOMPARE.
Q_DECLARE_METATYPE(QtPlatform)

namespace {

// Table cells for variables: this text stands for an unset one.
const QString kUnset = QStringLiteral("<unset>");
// Cells are compared against these bytes, so only <unset> becomes a null pointer while "" stays a
// set but empty variable. Rows such as "empty DISPLAY is not probed" rely on that difference.
const QByteArray kUnsetBytes = kUnset.toUtf8();

const char* Variable(const QByteArray& cell) {
    return cell == kUnsetBytes ? nullptr : cell.constData();
}

// Holds the cells of a row for as long as the environment points into them.
struct Row {
    // The environment holds raw pointers into these arrays, so a Row must outlive every
    // StartEnvironment made from it. choice and noDisplayMessage keep their row as a local for the
    // whole call.
    QByteArray qtPlatform, display, waylandDisplay, waylandSocket, runtimeDir;
    // The five pointers follow the column order, and each is null only where the cell is <unset>.
    app::StartEnvironment environment() const {
        return {Variable(qtPlatform), Variable(display), Variable(waylandDisplay),
                Variable(waylandSocket), Variable(runtimeDir)};
    }
};

// This order must match FetchRow, Row and the order in which each data row streams its first five
// cells.
void AddEnvironmentColumns() {
    QTest::addColumn<QString>("qtPlatform");
    QTest::addColumn<QString>("display");
    QTest::addColumn<QString>("waylandDisplay");
    QTest::addColumn<QString>("waylandSocket");
    QTest::addColumn<QString>("runtimeDir");
}

// QFETCH reads the current data row, so this works only inside a test function that has these
// columns.
Row FetchRow() {
    QFETCH(QString, qtPlatform);
    QFETCH(QString, display);
    QFETCH(QString, waylandDisplay);
    QFETCH(QString, waylandSocket);
    QFETCH(QString, runtimeDir);
    return {qtPlatform.toUtf8(), display.toUtf8(), waylandDisplay.toUtf8(), waylandSocket.toUtf8(),
            runtimeDir.toUtf8()};
}

// A Unix socket that listens at `path` until destroyed.
class Listener {
public:
    // qstrncpy stops at the buffer size and always terminates. listening_ is true only if socket,
    // bind and listen all succeed, so any failure shows through listening().
    explicit Listener(const QByteArray& path) : fd_(socket(AF_UNIX, SOCK_STREAM, 0)) {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        qstrncpy(address.sun_path, path.constData(), sizeof address.sun_path);
        listening_ = fd_ >= 0 &&
                     bind(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 &&
                     listen(fd_, 4) == 0;
    }
    // Closing the descriptor does not unlink the socket file. waylandProbe's stale case relies on
    // that to leave a file nobody listens on.
    ~Listener() {
        if (fd_ >= 0)
            close(fd_);
    }
    Listener(const Listener&) = delete;
    Listener& operator=(const Listener&) = delete;
    bool listening() const { return listening_; }

private:
    // Negative when socket() fails; the destructor then has nothing to close.
    int fd_;
    bool listening_ = false;
};

}  // namespace

class PlatformChoiceTest : public QObject {
    Q_OBJECT
private slots:
    void choice_data();
    void choice();
    void noDisplayMessage_data();
    void noDisplayMessage();
    void waylandProbe();
    void xProbe();
};

// Besides the five environment cells, each row gives the arguments after argv[0], the servers that
// answer, the expected choice and the probes expected, in order.
void PlatformChoiceTest::choice_data() {
    AddEnvironmentColumns();
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QStringList>("answering");  // displays and sockets whose servers answer
    QTest::addColumn<QtPlatform>("expected");
    QTest::addColumn<QStringList>("probed");  // "x DISPLAY" and "w PATH", in the order asked

    const QString u = kUnset;
    const QString run = QStringLiteral("/run/user/1000");
    const QStringList none;
    const QStringList both = {":0", "/run/user/1000/wayland-0"};
    const QStringList probeX = {"x :0"};
    const QStringList probeBoth = {"x :0", "w /run/user/1000/wayland-0"};
    const QStringList probeW = {"w /run/user/1000/wayland-0"};

    // When both DISPLAY and a Wayland socket are present, X is asked first. Wayland is probed only
    // if X does not answer, as the third row shows.
    QTest::newRow("Wayland session with Xwayland: X11, the window keeps its place on top")
        << u << ":0"
        << "wayland-0" << u << run << none << both << QtPlatform::Xcb << probeX;
    QTest::newRow("X11 session") << u << ":0" << u << u << run << none << QStringList{":0"}
                                 << QtPlatform::Xcb << probeX;
    QTest::newRow("Xwayland does not answer: Wayland")
        << u << ":0"
        << "wayland-0" << u << run << none << QStringList{both[1]} << QtPlatform::Wayland
        << probeBoth;
    QTest::newRow("Wayland without Xwayland")
        << u << u << "wayland-0" << u << run << none << both << QtPlatform::Wayland << probeW;
    // With WAYLAND_DISPLAY unset, the probe still goes to the runtime directory joined with
    // wayland-0.
    QTest::newRow("WAYLAND_DISPLAY unset: wayland-0 is tried")
        << u << u << u << u << run << none << both << QtPlatform::Wayland << probeW;
    QTest::newRow("WAYLAND_DISPLAY as an absolute path needs no runtime directory")
        << u << u << "/tmp/w/compositor" << u << u << none << QStringList{"/tmp/w/compositor"}
        << QtPlatform::Wayland << QStringList{"w /tmp/w/compositor"};
    QTest::newRow("WAYLAND_SOCKET: a connection handed over, nothing to probe")
        << u << u << u << "5" << run << none << none << QtPlatform::Wayland << none;
    QTest::newRow("empty DISPLAY is not probed")
        << u << ""
        << "wayland-0" << u << run << none << both << QtPlatform::Wayland << probeW;

    // A platform named by the user is returned as UserChoice with no probe at all, even though
    // both servers would answer.
    QTest::newRow("QT_QPA_PLATFORM=wayland stands, nothing probed")
        << "wayland"
        << ":0"
        << "wayland-0" << u << run << none << both << QtPlatform::UserChoice << none;
    QTest::newRow("QT_QPA_PLATFORM=offscreen stands without any display")
        << "offscreen" << u << u << u << u << none << none << QtPlatform::UserChoice << none;
    QTest::newRow("empty QT_QPA_PLATFORM is no choice, as for Qt")
        << ""
        << ":0"
        << "wayland-0" << u << run << none << both << QtPlatform::Xcb << probeX;
    QTest::newRow("-platform offscreen stands")
        << u << u << u << u << u << QStringList{"-platform", "offscreen"} << none
        << QtPlatform::UserChoice << none;
    QTest::newRow("--platform wayland stands")
        << u << ":0"
        << "wayland-0" << u << run << QStringList{"--platform", "wayland"} << both
        << QtPlatform::UserChoice << none;
    QTest::newRow("-platform without a value is ignored, as by Qt")
        << u << ":0" << u << u << run << QStringList{"-platform"} << both << QtPlatform::Xcb
        << probeX;
    // -qwindowtitle takes the next argument as its value, so that -platform is not an option, and
    // X is probed as with no arguments.
    QTest::newRow("-platform as the value of -qwindowtitle is no choice")
        << u << ":0" << u << u << run << QStringList{"-qwindowtitle", "-platform", "x"} << both
        << QtPlatform::Xcb << probeX;
    QTest::newRow("-platform=offscreen is not Qt's form")
        << u << ":0" << u << u << run << QStringList{"-platform=offscreen"} << both
        << QtPlatform::Xcb << probeX;
    QTest::newRow("-platform after a plain argument still counts")
        << u << u << u << u << u << QStringList{"file", "-platform", "vnc"} << none
        << QtPlatform::UserChoice << none;

    // None means no display could be used, whether because there was nothing to probe or because
    // every probe failed.
    QTest::newRow("nothing set: no display, nothing to probe")
        << u << u << u << u << u << none << none << QtPlatform::None << none;
    QTest::newRow("only the runtime directory, no compositor")
        << u << u << u << u << run << none << none << QtPlatform::None << probeW;
    QTest::newRow("neither server answers")
        << u << ":0"
        << "wayland-0" << u << run << none << none << QtPlatform::None << probeBoth;
    // A relative name needs XDG_RUNTIME_DIR to form a path. Without it nothing is probed, although
    // the socket listed as answering would accept.
    QTest::newRow("relative WAYLAND_DISPLAY without runtime directory is not probed")
        << u << u << "wayland-0" << u << u << none << both << QtPlatform::None << none;
}

void PlatformChoiceTest::choice() {
    const Row row = FetchRow();
    QFETCH(QStringList, arguments);
    QFETCH(QStringList, answering);
    QFETCH(QtPlatform, expected);
    QFETCH(QStringList, probed);

    // argv[0] is the program name, as in a real start. storage owns the bytes, argv points into
    // it, and the closing nullptr ends argv as the system's does.
    std::vector<QByteArray> storage{"zrv"};
    for (const QString& argument : arguments) storage.push_back(argument.toUtf8());
    std::vector<const char*> argv;
    for (const QByteArray& argument : storage) argv.push_back(argument.constData());
    argv.push_back(nullptr);

    QStringList asked;
    // Each probe records its question as "x DISPLAY" or "w PATH" and answers true only for names
    // in answering. The test thus checks both the choice and which servers were asked, in what
    // order.
    const app::DisplayProbe probe{
        .xServerAccepts =
            [&](const std::string& display) {
                asked << QStringLiteral("x ") + QString::fromStdString(display);
                return answering.contains(QString::fromStdString(display));
            },
        .waylandAccepts =
            [&](const std::string& path) {
                asked << QStringLiteral("w ") + QString::fromStdString(path);
                return answering.contains(QString::fromStdString(path));
            },
    };
    // argc leaves out the closing nullptr, as a real argc does.
    const QtPlatform chosen = app::ChoosePlatform(
        row.environment(), static_cast<int>(argv.size() - 1), argv.data(), probe);
    QCOMPARE(chosen, expected);
    QCOMPARE(asked, probed);
}

void PlatformChoiceTest::noDisplayMessage_data() {
    AddEnvironmentColumns();
    QTest::addColumn<QString>("message");
    const QString u = kUnset;
    // Every expected message starts with the name given as the second argument and ends with a
    // closing parenthesis. Where there is more than one reason, they are joined by a semicolon.
    const QString start = QStringLiteral("zrv: no X11 or Wayland display to open the window on (");
    QTest::newRow("nothing set") << u << u << u << u << "/run/user/1000"
                                 << start + "DISPLAY and WAYLAND_DISPLAY are not set)";
    // Both DISPLAY and WAYLAND_DISPLAY are empty here and are still reported as not set.
    QTest::newRow("empty counts as unset")
        << u << ""
        << "" << u << u << start + "DISPLAY and WAYLAND_DISPLAY are not set)";
    QTest::newRow("X server gone, no Wayland")
        << u << ":5" << u << u << u
        << start +
               "the X server of DISPLAY=:5 does not accept a connection; "
               "WAYLAND_DISPLAY is not set)";
    // The message joins the runtime directory and the relative name to show the full socket path
    // it tried.
    QTest::newRow("compositor gone") << u << u << "wayland-1" << u << "/run/user/1000"
                                     << start +
                                            "DISPLAY is not set; no Wayland compositor answers on "
                                            "/run/user/1000/wayland-1)";
    // Both reasons appear: the X server named by DISPLAY, and why the relative Wayland name could
    // not be turned into a path.
    QTest::newRow("relative WAYLAND_DISPLAY without runtime directory")
        << u << "localhost:10.0"
        << "wayland-1" << u << u
        << start +
               "the X server of DISPLAY=localhost:10.0 does not accept a connection; "
               "WAYLAND_DISPLAY=wayland-1 is relative to XDG_RUNTIME_DIR, which is not set)";
}

void PlatformChoiceTest::noDisplayMessage() {
    const Row row = FetchRow();
    QFETCH(QString, message);
    QCOMPARE(QString::fromStdString(app::NoDisplayMessage(row.environment(), "zrv")), message);
}

void PlatformChoiceTest::waylandProbe() {
    // Tests the real Wayland probe from SystemProbe against sockets and files made in a fresh
    // temporary directory.
    const auto accepts = app::SystemProbe().waylandAccepts;
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // encodeName gives the bytes the file system uses for the path, the form a socket address
    // takes.
    const QByteArray live = QFile::encodeName(dir.filePath(QStringLiteral("live")));
    const QByteArray stale = QFile::encodeName(dir.filePath(QStringLiteral("stale")));
    const QByteArray plain = QFile::encodeName(dir.filePath(QStringLiteral("plain")));
    Listener listener(live);
    QVERIFY(listener.listening());
    {
        Listener gone(stale);  // leaves its socket file behind, as a crashed compositor does
        QVERIFY(gone.listening());
    }
    // A regular file at a path that exists but is no socket.
    QFile file(QString::fromLocal8Bit(plain));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();

    QVERIFY(accepts(live.toStdString()));
    // Stale and plain exist as files, so a probe that only checked for the file would accept them;
    // these expectations need a connection that is actually accepted.
    QVERIFY(!accepts(stale.toStdString()));
    QVERIFY(!accepts(plain.toStdString()));
    QVERIFY(!accepts(dir.filePath(QStringLiteral("missing")).toStdString()));
    QVERIFY(!accepts(""));
    QVERIFY(!accepts(std::string(200, 'a')));  // longer than a socket address holds
}

// Run on a display of its own: DISPLAY names a live X server.
void PlatformChoiceTest::xProbe() {
    // Tests the real X probe against the live server named by DISPLAY; the two other names are
    // expected to be refused.
    const auto accepts = app::SystemProbe().xServerAccepts;
    const char* display = std::getenv("DISPLAY");
    QVERIFY2(display != nullptr && *display != '\0', "run this test with a display");
    QVERIFY(accepts(display));
    QVERIFY(!accepts(":54321"));
    QVERIFY(!accepts("not a display"));
}

// No QApplication is made: the platform has to be chosen before one exists, and ChoosePlatform,
// NoDisplayMessage and the probes are called as plain functions.
QTEST_APPLESS_MAIN(PlatformChoiceTest)
#include "platform_choice_test.moc"
