// tarrow-cli as a user runs it: settings file in, log on standard output, exit status out.
#include "tests/support/TestProxy.h"
#include "tests/support/TestReplies.h"
#include "tests/support/TestServer.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <csignal>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace tarrow::test;

namespace {

class Cli : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(FDir.isValid());
        FServer.SetHandler([](const TRequest& R) {
            if (R.Path() == "/slow/")
                return TReply{OkReply("<a href=\"a\">a</a><a href=\"b\">b</a>").Bytes, 0};
            if (R.Path() == "/slow/a" || R.Path() == "/slow/b") {
                TReply reply = OkReply("slow page");
                reply.DelayMs = 400;
                return reply;
            }
            if (R.Path() == "/many/") {
                QByteArray links;
                for (int i = 1; i <= 12; ++i)
                    links += "<a href=\"p" + QByteArray::number(i) + ".html\">p</a>";
                return OkReply(links);
            }
            if (R.Path().startsWith("/many/p")) {
                TReply reply = OkReply("<a href=\"x" + R.Path().mid(7) + "\">x</a>" + R.Path());
                reply.DelayMs = 30; // a signal finds the run under way
                return reply;
            }
            if (R.Path().startsWith("/many/x"))
                return OkReply(R.Path());
            if (R.Path() == "/broken/")
                return OkReply("<a href=\"gone\">gone</a>");
            if (R.Path() == "/held/") {
                TReply held = OkReply("<p>held</p>");
                held.StallAfter = 0; // answered only when the client gives up
                return held;
            }
            if (R.Path() == "/cut/") {
                TReply cut = OkReply(QByteArray(200, 'c'));
                cut.CloseAfter = cut.Bytes.size() - 100; // the reply began: the site answered
                return cut;
            }
            if (R.Path() == "/tree/moved")
                return MakeReply(302, "Found",
                                 {{"Location", "/tree/"}, {"Set-Cookie", "sid=secret; Path=/"}});
            if (R.Path() == "/tree/")
                return OkReply("<a href=\"a.html\">a</a>");
            if (R.Path() == "/tree/a.html")
                return OkReply("<a href=\"b.html\">b</a>");
            if (R.Path() == "/tree/b.html")
                return OkReply("<p>leaf</p>");
            return R.Path() == "/site/" ? OkReply("<p>hello</p>") : MakeReply(404, "Not Found");
        });
    }
    void WriteSettings(const QString& AProjects, const QString& AOutDir = QString()) {
        QFile file(FDir.filePath(QStringLiteral("tarrow.ini")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(AProjects.toUtf8());
        if (!AOutDir.isEmpty())
            file.write(QStringLiteral("OutDir=%1\n").arg(AOutDir).toUtf8());
    }
    QString Project(int AIndex, const QString& AName, QStringView APath,
                    const QString& AExtra = QString()) const {
        const QString p = QStringLiteral("TarrowProjects[%1].").arg(AIndex);
        return p + QStringLiteral("ProjectName=") + AName + u'\n' + p +
               QStringLiteral("WebsiteURL=") + FServer.URL(APath) + u'\n' + p +
               QStringLiteral("OutputFolder={OutDir}/{ProjectName}\n") + p +
               QStringLiteral("Checked=1\n") + AExtra;
    }
    struct TResult {
        int ExitCode = -1;
        QStringList Out;
        QString Err;
    };
    TResult Run(QStringList AArgs, const std::function<void(QProcess&)>& ADuring = {},
                const std::function<void(QProcess&)>& ABefore = {}) {
        QProcess process;
        if (ABefore)
            ABefore(process);
        AArgs.prepend(FDir.path());
        AArgs.prepend(QStringLiteral("-settingsdir"));
        process.start(QStringLiteral(TARROW_CLI_PATH), AArgs);
        EXPECT_TRUE(process.waitForStarted());
        if (ADuring)
            ADuring(process);
        EXPECT_TRUE(process.waitForFinished(60000));
        TResult result;
        result.ExitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
        const QString out = QString::fromUtf8(process.readAllStandardOutput());
        result.Out = out.split(u'\n', Qt::SkipEmptyParts);
        result.Err = QString::fromUtf8(process.readAllStandardError());
        return result;
    }
    QString OutDir() const { return FDir.filePath(QStringLiteral("out")); }
    // Waits until the run log shows AText.
    static void WaitForOutput(QProcess& AProcess, const QByteArray& AText) {
        QByteArray seen;
        while (!seen.contains(AText) && AProcess.waitForReadyRead(30000))
            seen = AProcess.peek(1 << 16);
    }

    QTemporaryDir FDir;
    TScriptedServer FServer;
};

// A loopback port bound but not listening: every connection to it is refused, and no other
// test can take the port meanwhile.
class TRefusingPort final {
public:
    TRefusingPort() : FFd(::socket(AF_INET, SOCK_STREAM, 0)) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (FFd >= 0 && ::bind(FFd, reinterpret_cast<sockaddr*>(&address), length) == 0 &&
            ::getsockname(FFd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
            FPort = ntohs(address.sin_port);
    }
    ~TRefusingPort() {
        if (FFd >= 0)
            ::close(FFd);
    }
    TRefusingPort(const TRefusingPort&) = delete;
    TRefusingPort& operator=(const TRefusingPort&) = delete;
    QString URL(const char* APath) const {
        return QStringLiteral("http://127.0.0.1:%1%2").arg(FPort).arg(QLatin1String(APath));
    }
    int Port() const { return FPort; }

private:
    int FFd;
    int FPort = 0;
};

TEST_F(Cli, LoadsTheCheckedProjectsAndExitsWithZero) {
    WriteSettings(QStringLiteral("TarrowProjectsN=1\n") +
                      Project(1, QStringLiteral("Site"), u"/site/"),
                  OutDir());
    const TResult r = Run({});
    EXPECT_EQ(r.ExitCode, 0) << r.Err.toStdString();
    ASSERT_EQ(r.Out.size(), 6);
    EXPECT_EQ(r.Out[0], QStringLiteral("Project \"Site\"..."));
    EXPECT_EQ(
        r.Out[4],
        QStringLiteral("Downloaded: 1, already existed: 0, not changed: 0, empty: 0, failed: 0."));
    EXPECT_EQ(r.Out[5], QStringLiteral("Completed."));
    EXPECT_TRUE(QFile::exists(OutDir() + QStringLiteral("/Site/index.html")));
}

TEST_F(Cli, ExitStatusesForUnknownNamesUsageAndSettingsErrors) {
    WriteSettings(QStringLiteral("TarrowProjectsN=1\n") +
                  Project(1, QStringLiteral("Site"), u"/site/"));
    TResult r = Run({});
    EXPECT_EQ(r.ExitCode, 2);
    EXPECT_TRUE(r.Err.contains(QStringLiteral("Please, enter Output Folder")));

    r = Run({QStringLiteral("-outdir"), OutDir(), QStringLiteral("-start"),
             QStringLiteral("Site,Nope")});
    EXPECT_EQ(r.ExitCode, 1);
    EXPECT_TRUE(r.Out.contains(QStringLiteral("Project \"Nope\" not found.")));
    EXPECT_EQ(r.Out.back(), QStringLiteral("Completed."));

    r = Run({QStringLiteral("-outdir")});
    EXPECT_EQ(r.ExitCode, 2);
    r = Run({QStringLiteral("--frobnicate")});
    EXPECT_EQ(r.ExitCode, 2);

    // A run ended by an error: the message on standard error too, and status 2.
    WriteSettings(
        QStringLiteral("TarrowProjectsN=1\n") +
            Project(
                1, QStringLiteral("Site"), u"/site/",
                QStringLiteral(
                    "TarrowProjects[1].ReplacePattern1=(\nTarrowProjects[1].ReplaceRulesN=1\n")),
        OutDir());
    r = Run({});
    EXPECT_EQ(r.ExitCode, 2);
    EXPECT_TRUE(r.Err.startsWith(QStringLiteral("Error in regular expression at offset ")));

    // A settings file that cannot be read.
    QFile::remove(FDir.filePath(QStringLiteral("tarrow.ini")));
    ASSERT_EQ(mkfifo(FDir.filePath(QStringLiteral("tarrow.ini")).toLocal8Bit().constData(), 0600),
              0);
    r = Run({QStringLiteral("-outdir"), OutDir()});
    EXPECT_EQ(r.ExitCode, 2);
    EXPECT_TRUE(r.Err.startsWith(QStringLiteral("Cannot open file \""))) << r.Err.toStdString();
}

// The file's proxy carries the run, -proxy replaces it for one run, and a malformed one from
// either place ends with status 2 before any request.
TEST_F(Cli, ProxyFromTheFileOrTheSwitch) {
    TProxyServer fileProxy(TProxyProtocol::ppHTTP);
    TProxyServer switchProxy(TProxyProtocol::ppSOCKS5);
    const QString projects =
        QStringLiteral("TarrowProjectsN=1\n") + Project(1, QStringLiteral("Site"), u"/site/");
    WriteSettings(projects + QStringLiteral("Proxy=http://") + fileProxy.HostPort() + u'\n',
                  OutDir());
    TResult r = Run({});
    EXPECT_EQ(r.ExitCode, 0) << r.Err.toStdString();
    EXPECT_EQ(fileProxy.Handshakes().size(), 1);
    r = Run({QStringLiteral("-proxy"), QStringLiteral("socks5://") + switchProxy.HostPort(),
             QStringLiteral("-connections"), QStringLiteral("4")});
    EXPECT_EQ(r.ExitCode, 0) << r.Err.toStdString();
    EXPECT_EQ(switchProxy.Handshakes().size(), 1);
    EXPECT_EQ(fileProxy.Handshakes().size(), 1);
    EXPECT_EQ(FServer.ConnectionCount(), 2); // one through each proxy, none direct

    r = Run({QStringLiteral("-proxy"), QStringLiteral("socks5://127.0.0.1")});
    EXPECT_EQ(r.ExitCode, 2);
    EXPECT_TRUE(r.Err.startsWith(
        QStringLiteral("tarrow-cli: -proxy: Malformed proxy address: the port is missing.")))
        << r.Err.toStdString();
    r = Run({QStringLiteral("-connections"), QStringLiteral("17")});
    EXPECT_EQ(r.ExitCode, 2);
    EXPECT_TRUE(
        r.Err.startsWith(QStringLiteral("tarrow-cli: -connections needs a number from 1 to 16")));
    WriteSettings(projects + QStringLiteral("Proxy=socks9://h:1\n"), OutDir());
    r = Run({});
    EXPECT_EQ(r.ExitCode, 2);
    EXPECT_TRUE(r.Err.startsWith(
        QStringLiteral("Proxy: Malformed proxy address: unknown scheme \"socks9\"")))
        << r.Err.toStdString();
    EXPECT_EQ(FServer.ConnectionCount(), 2);
}

TEST_F(Cli, InterruptAbortsTheCurrentURL) {
    WriteSettings(QStringLiteral("TarrowProjectsN=1\n") +
                      Project(1, QStringLiteral("Slow"), u"/slow/"),
                  OutDir());
    const TResult r = Run({}, [](QProcess& AProcess) {
        QByteArray seen;
        while (!seen.contains("Downloading [ 2 / 3 ]") && AProcess.waitForReadyRead(10000))
            seen += AProcess.peek(1 << 16);
        ::kill(pid_t(AProcess.processId()), SIGINT);
    });
    EXPECT_EQ(r.ExitCode, 4);
    ASSERT_GE(r.Out.size(), 2);
    EXPECT_EQ(r.Out.back(), QStringLiteral("Terminated."));
    EXPECT_EQ(
        r.Out.at(r.Out.size() - 2),
        QStringLiteral("Downloaded: 1, already existed: 0, not changed: 0, empty: 0, failed: 1."));
    EXPECT_TRUE(r.Out.contains(QStringLiteral("Aborted.")));
}

// Every file below AFolder with its content, the journal's folder left out.
QMap<QString, QByteArray> CopyFiles(const QString& AFolder) {
    QMap<QString, QByteArray> files;
    QDirIterator it(AFolder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString relative = QDir(AFolder).relativeFilePath(path);
        QFile file(path);
        if (!relative.startsWith(QStringLiteral(".tarrow/")) && file.open(QIODevice::ReadOnly))
            files[relative] = file.readAll();
    }
    return files;
}

// A run killed or interrupted at an entry, then run with -continue, leaves the copy and the
// summary of a run that was never stopped, and asks for no finished page again.
TEST_F(Cli, AStoppedRunContinuesFromItsJournal) {
    WriteSettings(QStringLiteral("TarrowProjectsN=1\n") +
                  Project(1, QStringLiteral("Many"), u"/many/",
                          QStringLiteral("TarrowProjects[1].Journal=1\n"
                                         "TarrowProjects[1].RelativePathLinks=1\n")));
    const QString full = FDir.filePath(QStringLiteral("full"));
    const TResult whole = Run({QStringLiteral("-outdir"), full});
    ASSERT_EQ(whole.ExitCode, 0) << whole.Err.toStdString();
    const QMap<QString, QByteArray> expected = CopyFiles(full + QStringLiteral("/Many"));
    ASSERT_EQ(expected.size(), 25);
    struct TStop {
        int Signal;
        const char* At;
    };
    for (const TStop stop :
         {TStop{SIGKILL, "Downloading [ 5 / "}, TStop{SIGKILL, "Downloading [ 17 / "},
          TStop{SIGINT, "Downloading [ 9 / "}}) {
        SCOPED_TRACE(std::string(stop.Signal == SIGKILL ? "SIGKILL at " : "SIGINT at ") + stop.At);
        const QString out = FDir.filePath(QStringLiteral("out-%1-%2")
                                              .arg(stop.Signal)
                                              .arg(QLatin1String(stop.At).mid(14, 2).trimmed()));
        Run({QStringLiteral("-outdir"), out}, [&stop](QProcess& AProcess) {
            WaitForOutput(AProcess, stop.At);
            ::kill(pid_t(AProcess.processId()), stop.Signal);
        });
        const TResult continued =
            Run({QStringLiteral("-outdir"), out, QStringLiteral("-continue")});
        EXPECT_EQ(continued.ExitCode, 0) << continued.Err.toStdString();
        EXPECT_EQ(continued.Out.mid(continued.Out.size() - 2), whole.Out.mid(whole.Out.size() - 2));
        EXPECT_EQ(continued.Out.filter(QStringLiteral("Continuing from the journal: ")).size(), 1);
        // The start page was finished before the stop: it is not asked for again.
        EXPECT_TRUE(continued.Out.filter(QStringLiteral("Downloading [ 1 / ")).isEmpty());
        EXPECT_EQ(CopyFiles(out + QStringLiteral("/Many")), expected);
    }
}

// 0 only when no URL failed (one already there counts as loaded), 3 when one failed; a name not
// found (1) comes first.
TEST_F(Cli, ExitStatusTellsWhetherEveryURLSucceeded) {
    WriteSettings(QStringLiteral("TarrowProjectsN=2\n") +
                      Project(1, QStringLiteral("Site"), u"/site/") +
                      Project(2, QStringLiteral("Broken"), u"/broken/"),
                  OutDir());
    const struct {
        const char* Start;
        int Status;
        const char* Summary;
    } rows[] = {
        {"Site", 0, "Downloaded: 1, already existed: 0, not changed: 0, empty: 0, failed: 0."},
        {"Site", 0, "Downloaded: 0, already existed: 1, not changed: 0, empty: 0, failed: 0."},
        {"Broken", 3, "Downloaded: 1, already existed: 0, not changed: 0, empty: 0, failed: 1."},
        {"Site,Broken,Nope", 1,
         "Downloaded: 0, already existed: 1, not changed: 0, empty: 0, "
         "failed: 1."},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Start);
        const TResult r = Run({QStringLiteral("-start"), QString::fromUtf8(row.Start)});
        EXPECT_EQ(r.ExitCode, row.Status) << r.Err.toStdString();
        EXPECT_TRUE(r.Out.contains(QString::fromUtf8(row.Summary)))
            << r.Out.join(u'\n').toStdString();
        EXPECT_EQ(r.Out.back(), QStringLiteral("Completed."));
        EXPECT_TRUE(r.Err.isEmpty()) << r.Err.toStdString();
    }
    EXPECT_TRUE(
        Run({QStringLiteral("--help")}).Out.join(u'\n').contains(QStringLiteral("3 when one")));
}

// 5 when not one request had a reply (the network or TLS failed, not the site), 3 when some URL
// failed with a reply; the JSON end event carries the status. The log lines stay as they were.
TEST_F(Cli, NoReplyAtAllHasItsOwnStatus) {
    const TRefusingPort refusing;
    ASSERT_GT(refusing.Port(), 0);
    const std::unique_ptr<TScriptedServer> tls = TScriptedServer::TLS();
    tls->SetHandler([](const TRequest&) { return OkReply("<p>secret</p>"); });
    const struct {
        const char* Name;
        QStringList Args;
        int Status;
        const char* Summary;
    } rows[] = {
        {"refused", {refusing.URL("/")}, 5, "failed: 1, skipped: 0."},
        {"untrusted certificate", {tls->URL(u"/")}, 5, "failed: 1, skipped: 0."},
        {"refused and 404",
         {refusing.URL("/"), FServer.URL(u"/gone")},
         3,
         "failed: 1, skipped: 0."},
        {"a reply cut short", {FServer.URL(u"/cut/")}, 3, "failed: 1, skipped: 0."},
        {"certificate not checked",
         {QStringLiteral("--no-verify-tls"), tls->URL(u"/")},
         0,
         "failed: 0, skipped: 0."},
        {"all fine", {FServer.URL(u"/tree/")}, 0, "failed: 0, skipped: 0."},
    };
    int n = 0;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Name);
        QStringList args{QStringLiteral("--log-format=json"), QStringLiteral("-o"),
                         OutDir() + QString::number(++n)};
        args += row.Args;
        const TResult r = Run(args);
        EXPECT_EQ(r.ExitCode, row.Status) << r.Out.join(u'\n').toStdString();
        const QJsonObject end = QJsonDocument::fromJson(r.Out.back().toUtf8()).object();
        EXPECT_EQ(end.value(QStringLiteral("event")).toString(), QStringLiteral("end"));
        EXPECT_EQ(end.value(QStringLiteral("status")).toInt(-1), row.Status);
        EXPECT_TRUE(r.Out.filter(QLatin1String(row.Summary)).size() >= 1)
            << r.Out.join(u'\n').toStdString();
    }
    // The plain log of a refused run is that of any failed URL: no line is new.
    const TResult plain = Run({QStringLiteral("-o"), OutDir(), refusing.URL("/")});
    EXPECT_EQ(plain.ExitCode, 5);
    EXPECT_EQ(plain.Out.back(), QStringLiteral("Completed."));
    EXPECT_TRUE(plain.Out.contains(QStringLiteral(
        "Downloaded: 0, already existed: 0, not changed: 0, empty: 0, failed: 1, skipped: 0.")));
}

// A stop signal that arrives before the handlers could be installed (held back here by a blocked
// signal mask, which the program inherits) still ends the run the program's way: no transfer,
// "Terminated." and status 4, never death by the signal.
TEST_F(Cli, AStopSignalAtOnceAfterTheStartEndsTheRunCleanly) {
    WriteSettings(QStringLiteral("TarrowProjectsN=1\n") +
                      Project(1, QStringLiteral("Site"), u"/site/"),
                  OutDir());
    for (const int stopSignal : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(stopSignal);
        const TResult r = Run(
            {},
            [stopSignal](QProcess& AProcess) { ::kill(pid_t(AProcess.processId()), stopSignal); },
            [stopSignal](QProcess& AProcess) {
                AProcess.setChildProcessModifier([stopSignal] {
                    sigset_t blocked;
                    sigemptyset(&blocked);
                    sigaddset(&blocked, stopSignal);
                    sigprocmask(SIG_BLOCK, &blocked, nullptr);
                });
            });
        EXPECT_EQ(r.ExitCode, 4);
        EXPECT_EQ(r.Out, QStringList{QStringLiteral("Terminated.")});
    }
    EXPECT_EQ(FServer.RequestCount(), 0);
}

// A password in a URL stays out of the log and standard error; -proxy's password stays out of the
// list of processes, and TARROW_PROXY gives the proxy without the arguments showing it.
TEST_F(Cli, PasswordsStayOutOfTheLogAndTheProcessList) {
    TProxyServer proxy(TProxyProtocol::ppSOCKS5);
    proxy.SetCredentials("me", "secret");
    QString projects = QStringLiteral("TarrowProjectsN=2\n") +
                       Project(1, QStringLiteral("Site"), u"/site/") +
                       Project(2, QStringLiteral("Held"), u"/held/");
    projects.replace(QStringLiteral("http://"), QStringLiteral("http://me:secret@"));
    WriteSettings(projects, OutDir());
    const QString proxyURL = QStringLiteral("socks5://me:secret@") + proxy.HostPort();

    QByteArray commandLine;
    TResult r = Run(
        {QStringLiteral("-proxy"), proxyURL, QStringLiteral("-start"), QStringLiteral("Site,Held")},
        [&commandLine](QProcess& AProcess) {
            WaitForOutput(AProcess, "Project \"Held\"...");
            QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(AProcess.processId()));
            if (cmdline.open(QIODevice::ReadOnly))
                commandLine = cmdline.readAll();
            ::kill(pid_t(AProcess.processId()), SIGINT);
        });
    EXPECT_EQ(r.ExitCode, 4) << r.Err.toStdString();
    EXPECT_TRUE(commandLine.contains("socks5://me:***@127.0.0.1:")) << commandLine.toStdString();
    const QString everything = r.Out.join(u'\n') + r.Err + QString::fromUtf8(commandLine);
    EXPECT_FALSE(everything.contains(QStringLiteral("secret"))) << everything.toStdString();
    EXPECT_TRUE(r.Out.join(u'\n').contains(QStringLiteral("http://me:***@127.0.0.1:")));
    ASSERT_GE(proxy.Handshakes().size(), 1);
    EXPECT_EQ(proxy.Handshakes()[0].Password, "secret");

    // TARROW_PROXY carries the proxy when -proxy does not; a malformed one is named.
    const auto withProxy = [](const QString& AValue) {
        return [AValue](QProcess& AProcess) {
            QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
            environment.insert(QStringLiteral("TARROW_PROXY"), AValue);
            AProcess.setProcessEnvironment(environment);
        };
    };
    const qsizetype handshakes = proxy.Handshakes().size();
    r = Run({QStringLiteral("-start"), QStringLiteral("Site")}, {}, withProxy(proxyURL));
    EXPECT_EQ(r.ExitCode, 0) << r.Err.toStdString();
    EXPECT_EQ(proxy.Handshakes().size(), handshakes + 1);
    r = Run({QStringLiteral("-start"), QStringLiteral("Site")}, {},
            withProxy(QStringLiteral("socks5://me:secret@127.0.0.1")));
    EXPECT_EQ(r.ExitCode, 2);
    EXPECT_TRUE(r.Err.startsWith(QStringLiteral("TARROW_PROXY: Malformed proxy address")))
        << r.Err.toStdString();
    EXPECT_FALSE(r.Err.contains(QStringLiteral("secret")));
}

TEST_F(Cli, SettingsSwitchesWithoutAValueOrAFile) {
    WriteSettings(QStringLiteral("TarrowProjectsN=1\n") +
                      Project(1, QStringLiteral("Site"), u"/site/"),
                  OutDir());
    // Last, without a value, the switch is ignored: no usage error, the run goes on.
    for (const char* sw : {"-settingsdir", "-config"}) {
        SCOPED_TRACE(sw);
        const TResult r = Run({QString::fromLatin1(sw)});
        EXPECT_EQ(r.ExitCode, 0) << r.Err.toStdString();
        EXPECT_EQ(r.Out.back(), QStringLiteral("Completed."));
    }
    const TResult missing = Run({QStringLiteral("-config"), QStringLiteral("nothere.ini")});
    EXPECT_EQ(missing.ExitCode, 2);
    EXPECT_TRUE(missing.Out.isEmpty());
    EXPECT_EQ(missing.Err, QStringLiteral("Settings file not found: ") +
                               FDir.filePath(QStringLiteral("nothere.ini")) + u'\n');
}

TEST_F(Cli, ASecondInterruptDuringASaveLeavesNoTemporaryFile) {
    // Large enough that the save is still under way when the two signals arrive.
    const TReply big = OkReply(QByteArray(128 << 20, 'b'), "image/png");
    FServer.SetHandler([&big](const TRequest&) { return big; });
    WriteSettings(QStringLiteral("TarrowProjectsN=1\n") +
                      Project(1, QStringLiteral("Big"), u"/big.png"),
                  OutDir());
    const TResult r = Run({}, [](QProcess& AProcess) {
        QByteArray seen;
        while (!seen.contains("Saving: ") && AProcess.waitForReadyRead(30000))
            seen = AProcess.peek(1 << 16);
        ::kill(pid_t(AProcess.processId()), SIGINT);
        ::usleep(10000); // two signals at once would merge into one
        ::kill(pid_t(AProcess.processId()), SIGINT);
    });
    // 130 when the second signal met the save; after a quicker save the first one stopped the run.
    EXPECT_TRUE(r.ExitCode == 130 || r.ExitCode == 4) << r.ExitCode;
    const QStringList hidden =
        QDir(OutDir() + QStringLiteral("/Big")).entryList(QDir::Hidden | QDir::Files);
    for (const QString& name : hidden)
        EXPECT_FALSE(name.startsWith(u'.')) << name.toStdString();
}

TEST_F(Cli, HelpAndVersion) {
    EXPECT_EQ(Run({QStringLiteral("--help")}).ExitCode, 0);
    const TResult r = Run({QStringLiteral("--version")});
    EXPECT_EQ(r.ExitCode, 0);
    EXPECT_EQ(r.Out, QStringList{QStringLiteral("tarrow-cli 1.21")});
}

// A web address on the command line copies the site as a project made with Add would, into -o DIR
// or a folder named after the host, with links relative; no settings file is read or written.
TEST_F(Cli, OneOffRunsOfWebAddresses) {
    const QString tree = FServer.URL(u"/tree/");
    TResult r = Run({QStringLiteral("-o"), OutDir(), tree});
    EXPECT_EQ(r.ExitCode, 0) << r.Err.toStdString();
    EXPECT_EQ(r.Out.first(), QStringLiteral("Project \"127.0.0.1\"..."));
    EXPECT_TRUE(r.Out.contains(QStringLiteral(
        "Downloaded: 3, already existed: 0, not changed: 0, empty: 0, failed: 0, skipped: 0.")))
        << r.Out.join(u'\n').toStdString();
    QFile index(OutDir() + QStringLiteral("/index.html"));
    ASSERT_TRUE(index.open(QIODevice::ReadOnly));
    EXPECT_TRUE(index.readAll().contains("href=\"a.html\""));
    EXPECT_TRUE(QFile::exists(OutDir() + QStringLiteral("/b.html")));
    EXPECT_FALSE(QFile::exists(FDir.filePath(QStringLiteral("tarrow.ini"))));

    // Without -o: a folder named after the host, in the current folder; --depth stops early.
    const QString work = FDir.filePath(QStringLiteral("work"));
    ASSERT_TRUE(QDir().mkpath(work));
    r = Run({QStringLiteral("--depth=1"), tree}, {},
            [&work](QProcess& AProcess) { AProcess.setWorkingDirectory(work); });
    EXPECT_EQ(r.ExitCode, 0) << r.Err.toStdString();
    EXPECT_TRUE(QFile::exists(work + QStringLiteral("/127.0.0.1/a.html")));
    EXPECT_FALSE(QFile::exists(work + QStringLiteral("/127.0.0.1/b.html")));

    // Project options reach the requests; a URL that fails gives status 3.
    r = Run({QStringLiteral("--user-agent"), QStringLiteral("Probe/2"), QStringLiteral("-o"),
             OutDir() + QStringLiteral("2"), QStringLiteral("--"), FServer.URL(u"/broken/")});
    EXPECT_EQ(r.ExitCode, 3) << r.Err.toStdString();
    EXPECT_EQ(FServer.Requests().back().Header("User-Agent"), "Probe/2");
    EXPECT_FALSE(QFile::exists(FDir.filePath(QStringLiteral("tarrow.ini"))));
}

// Usage errors and a missing settings file end with status 2 and say what to do.
TEST_F(Cli, UsageErrorsAndNoSettingsFile) {
    TResult r = Run({QStringLiteral("--outptu"), OutDir()});
    EXPECT_EQ(r.ExitCode, 2);
    EXPECT_TRUE(r.Err.startsWith(
        QStringLiteral("tarrow-cli: Unknown argument: --outptu; did you mean --output?\n")))
        << r.Err.toStdString();
    r = Run({QStringLiteral("-start"), QStringLiteral("Site")});
    EXPECT_EQ(r.ExitCode, 2);
    EXPECT_EQ(r.Err, QStringLiteral("No settings file: ") +
                         FDir.filePath(QStringLiteral("tarrow.ini")) +
                         QStringLiteral("\nGive a web address to copy a site (tarrow-cli "
                                        "https://example.org/), or the folder of a settings file "
                                        "with -settingsdir DIR.\n"));
    EXPECT_TRUE(r.Out.isEmpty());
    EXPECT_EQ(FServer.RequestCount(), 0);
}

// --save-project adds the address's project to the settings file and runs it; -start runs it
// again later, and project options change such a run without changing the file.
TEST_F(Cli, SaveProjectRoundTripAndOptionsOverTheFile) {
    WriteSettings(QStringLiteral("TarrowProjectsN=1\n") +
                      Project(1, QStringLiteral("Site"), u"/site/"),
                  OutDir());
    const QString tree = OutDir() + QStringLiteral("/tree");
    TResult r = Run({QStringLiteral("--save-project=Tree"), QStringLiteral("-o"), tree,
                     QStringLiteral("-l"), QStringLiteral("0"), FServer.URL(u"/tree/")});
    EXPECT_EQ(r.ExitCode, 0) << r.Err.toStdString();
    EXPECT_EQ(r.Out.first(), QStringLiteral("Project \"Tree\"..."));
    EXPECT_TRUE(QFile::exists(tree + QStringLiteral("/index.html")));
    EXPECT_FALSE(QFile::exists(tree + QStringLiteral("/a.html")));
    QFile ini(FDir.filePath(QStringLiteral("tarrow.ini")));
    ASSERT_TRUE(ini.open(QIODevice::ReadOnly));
    const QByteArray saved = ini.readAll();
    ini.close();
    EXPECT_TRUE(saved.contains("ProjectName=Site")) << saved.toStdString();
    EXPECT_TRUE(saved.contains("ProjectName=Tree"));
    EXPECT_TRUE(saved.contains("WebPages1=" + FServer.URL(u"/tree/").toUtf8()));

    r = Run({QStringLiteral("-start"), QStringLiteral("Tree"), QStringLiteral("--depth"),
             QStringLiteral("2")});
    EXPECT_EQ(r.ExitCode, 0) << r.Err.toStdString();
    EXPECT_TRUE(QFile::exists(tree + QStringLiteral("/b.html")));
    ASSERT_TRUE(ini.open(QIODevice::ReadOnly));
    EXPECT_EQ(ini.readAll(), saved);

    r = Run({QStringLiteral("--save-project"), QStringLiteral("Site"), FServer.URL(u"/tree/")});
    EXPECT_EQ(r.ExitCode, 2);
    EXPECT_EQ(r.Err, QStringLiteral("A project named \"Site\" exists already.\n"));
}

// With -v each URL's log shows the heads of its transfers, redirects included, in its own place
// and the same with fetching ahead; credentials and cookies are masked. Without -v, none.
TEST_F(Cli, VerboseShowsRequestAndReplyHeads) {
    QString url = FServer.URL(u"/tree/moved");
    url.insert(url.indexOf(u"127.0.0.1"), QStringLiteral("u:pw@"));
    QStringList logs[2];
    for (const int connections : {1, 4}) {
        SCOPED_TRACE(connections);
        const QString out = OutDir() + QString::number(connections);
        const TResult r = Run({QStringLiteral("-v"), QStringLiteral("-c"),
                               QString::number(connections), QStringLiteral("--header"),
                               QStringLiteral("X-Probe: 7"), QStringLiteral("-o"), out, url});
        EXPECT_EQ(r.ExitCode, 0) << r.Err.toStdString();
        const QString text = r.Out.join(u'\n');
        EXPECT_FALSE(text.contains(QStringLiteral("pw@")) ||
                     text.contains(QStringLiteral("secret")))
            << text.toStdString();
        qsizetype at = -1;
        for (const char* line : {
                 "Downloading [ 1 / 1 ]: ",
                 "> GET /tree/moved HTTP/1.1",
                 "> Authorization: Basic ***",
                 "> X-Probe: 7",
                 "< HTTP/1.1 302 Found",
                 "< Location: /tree/",
                 "< Set-Cookie: sid=***; Path=/",
                 "Redirect to: /tree/",
                 "> GET /tree/ HTTP/1.1",
                 "> Cookie: sid=***",
                 "< HTTP/1.1 200 OK",
                 "Saving: ",
                 "Downloading [ 2 / 2 ]: ",
                 "> GET /tree/a.html HTTP/1.1",
                 "> Referer: ",
                 "< HTTP/1.1 200 OK",
                 "Saving: ",
                 "Downloading [ 3 / 3 ]: ",
                 "> GET /tree/b.html HTTP/1.1",
                 "< HTTP/1.1 200 OK",
                 "Saving: ",
                 "Downloaded: 3,",
             }) {
            const auto it =
                std::find_if(r.Out.begin() + (at + 1), r.Out.end(), [line](const QString& L) {
                    return L.startsWith(QString::fromUtf8(line));
                });
            ASSERT_NE(it, r.Out.end()) << line << "\n" << text.toStdString();
            at = it - r.Out.begin();
        }
        QStringList log = r.Out;
        log.replaceInStrings(out, QStringLiteral("OUT"));
        logs[connections == 1 ? 0 : 1] = log;
    }
    EXPECT_EQ(logs[0], logs[1]);

    // In the JSON log, the URL's transfers; without -v, neither lines nor exchanges.
    TResult r = Run({QStringLiteral("-v"), QStringLiteral("--log-format=json"),
                     QStringLiteral("-o"), OutDir(), FServer.URL(u"/tree/moved")});
    const QJsonObject first =
        QJsonDocument::fromJson(r.Out.filter(QStringLiteral("\"event\":\"url\"")).value(0).toUtf8())
            .object();
    const QJsonArray exchanges = first.value(QStringLiteral("exchanges")).toArray();
    ASSERT_EQ(exchanges.size(), 2) << r.Out.join(u'\n').toStdString();
    EXPECT_EQ(exchanges[0][QStringLiteral("request")][0],
              QStringLiteral("GET /tree/moved HTTP/1.1"));
    EXPECT_EQ(exchanges[0][QStringLiteral("reply")][0], QStringLiteral("HTTP/1.1 302 Found"));
    EXPECT_EQ(exchanges[1][QStringLiteral("request")][0], QStringLiteral("GET /tree/ HTTP/1.1"));
    for (const QStringList& args :
         {QStringList{}, QStringList{QStringLiteral("--log-format=json")}}) {
        r = Run(args + QStringList{QStringLiteral("-o"), OutDir() + QStringLiteral("q"),
                                   FServer.URL(u"/tree/moved")});
        EXPECT_EQ(r.ExitCode, 0);
        const QString text = r.Out.join(u'\n');
        EXPECT_FALSE(text.contains(QStringLiteral("\n> ")) ||
                     text.contains(QStringLiteral("\n< ")) ||
                     text.contains(QStringLiteral("exchanges")))
            << text.toStdString();
    }
}

// -q keeps errors and the summary, --log-file gets every plain line, --log-format=json gives one
// object per line, and the progress shows on standard error only when asked for off a terminal.
TEST_F(Cli, QuietJsonLogFileAndProgress) {
    const QString logFile = FDir.filePath(QStringLiteral("run.log"));
    TResult r = Run({QStringLiteral("-q"), QStringLiteral("--log-file"), logFile,
                     QStringLiteral("-o"), OutDir(), FServer.URL(u"/broken/")});
    EXPECT_EQ(r.ExitCode, 3);
    EXPECT_TRUE(r.Err.isEmpty()) << r.Err.toStdString(); // no terminal: no progress
    for (const QString& line : r.Out)
        EXPECT_FALSE(line.startsWith(QStringLiteral("Downloading")) ||
                     line.startsWith(QStringLiteral("Saving")))
            << line.toStdString();
    EXPECT_EQ(r.Out.back(), QStringLiteral("Completed."));
    EXPECT_TRUE(r.Out.contains(QStringLiteral(
        "Downloaded: 1, already existed: 0, not changed: 0, empty: 0, failed: 1, skipped: 0.")));
    QFile log(logFile);
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QStringList logged = QString::fromUtf8(log.readAll()).split(u'\n', Qt::SkipEmptyParts);
    EXPECT_GT(logged.size(), r.Out.size());
    EXPECT_TRUE(logged.filter(QStringLiteral("Downloading [ 2 / 2 ]")).size() == 1);

    r = Run({QStringLiteral("--log-format=json"), QStringLiteral("--progress"),
             QStringLiteral("bar"), QStringLiteral("-o"), OutDir() + QStringLiteral("2"),
             FServer.URL(u"/tree/")});
    EXPECT_EQ(r.ExitCode, 0) << r.Err.toStdString();
    QStringList events;
    for (const QString& line : r.Out) {
        QJsonParseError error;
        const QJsonObject event = QJsonDocument::fromJson(line.toUtf8(), &error).object();
        ASSERT_EQ(error.error, QJsonParseError::NoError) << line.toStdString();
        events.append(event.value(QStringLiteral("event")).toString());
        if (events.back() == u"url") {
            EXPECT_EQ(event.value(QStringLiteral("status")).toString(), QStringLiteral("saved"));
            const QString file = event.value(QStringLiteral("file")).toString();
            EXPECT_EQ(qint64(event.value(QStringLiteral("bytes")).toDouble()),
                      QFileInfo(file).size());
            EXPECT_EQ(event.value(QStringLiteral("retries")).toInt(), 0);
        }
        if (events.back() == u"summary") {
            EXPECT_EQ(event.value(QStringLiteral("downloaded")).toInt(), 3);
        }
    }
    EXPECT_EQ(events,
              QStringList({QStringLiteral("run"), QStringLiteral("project"), QStringLiteral("url"),
                           QStringLiteral("url"), QStringLiteral("url"), QStringLiteral("summary"),
                           QStringLiteral("end")}));
    EXPECT_TRUE(r.Err.contains(QStringLiteral("\r[ 3 / 3 ] failed: 0, "))) << r.Err.toStdString();
    EXPECT_TRUE(r.Err.endsWith(u'\n'));

    r = Run({QStringLiteral("--progress=dots"), QStringLiteral("-o"),
             OutDir() + QStringLiteral("3"), FServer.URL(u"/broken/")});
    EXPECT_EQ(r.Err, QStringLiteral(".!\n"));
}

// On a terminal the progress line is drawn on standard error, redrawn in place with a carriage
// return, and ends with a line break.
TEST_F(Cli, ProgressLineOnATerminal) {
    const QString python = QStandardPaths::findExecutable(QStringLiteral("python3"));
    if (python.isEmpty())
        GTEST_SKIP() << "python3 is needed for a pseudo-terminal";
    QProcess process;
    process.start(python,
                  {QStringLiteral("-c"), QStringLiteral("import pty, sys; pty.spawn(sys.argv[1:])"),
                   QStringLiteral(TARROW_CLI_PATH), QStringLiteral("-o"), OutDir(),
                   FServer.URL(u"/tree/")});
    ASSERT_TRUE(process.waitForFinished(60000));
    const QString seen = QString::fromUtf8(process.readAll());
    EXPECT_TRUE(seen.contains(QStringLiteral("\r[ 3 / 3 ] failed: 0, "))) << seen.toStdString();
    EXPECT_TRUE(seen.contains(QStringLiteral("Completed.")));
    EXPECT_TRUE(QFile::exists(OutDir() + QStringLiteral("/b.html")));
}

} // namespace
