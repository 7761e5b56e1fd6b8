// SPDX-License-Identifier: MIT
#include "SshHost.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QStandardPaths>
#include <QStringList>

#include <fstream>
#include <utility>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <pwd.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

const int StartTimeoutMs = 20000;
const int EndTimeoutMs = 20000;
const int PollMs = 50;

// A program on PATH or in the system's sbin folders, as an absolute path; empty when missing.
QString FindProgram(const QString& Name)
{
  const QString OnPath = QStandardPaths::findExecutable(Name);
  return OnPath.isEmpty()
           ? QStandardPaths::findExecutable(Name, {"/usr/sbin", "/sbin", "/usr/local/sbin"})
           : OnPath;
}

// A port of 127.0.0.1 that nothing listens on at the moment, or 0.
int FreeLoopbackPort()
{
  const int Socket = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in Address{};
  Address.sin_family = AF_INET;
  Address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t Size = sizeof Address;
  int Port = 0;
  if (::bind(Socket, reinterpret_cast<sockaddr*>(&Address), sizeof Address) == 0
      && ::getsockname(Socket, reinterpret_cast<sockaddr*>(&Address), &Size) == 0)
    Port = ntohs(Address.sin_port);
  ::close(Socket);
  return Port;
}

// The first child of process Pid, or 0.
pid_t FirstChild(qint64 Pid)
{
  const std::string Task = std::to_string(Pid);
  std::ifstream Children("/proc/" + Task + "/task/" + Task + "/children");
  pid_t Child = 0;
  Children >> Child;
  return Child;
}

// A value for sshd_config or ssh_config, which read one in double quotes whole.
std::string Quoted(const std::string& Text)
{
  return '"' + Text + '"';
}

std::string ShellQuoted(const std::string& Text)
{
  std::string Quoted = "'";
  for (const char Letter : Text)
    Quoted += Letter == '\'' ? std::string("'\\''") : std::string(1, Letter);
  return Quoted + "'";
}

// Runs Program with Arguments to its end; an empty text when it succeeded, else its output.
QString RunToEnd(const QString& Program, const QStringList& Arguments)
{
  QProcess Process;
  Process.setProcessChannelMode(QProcess::MergedChannels);
  Process.start(Program, Arguments);
  const bool Ended = Process.waitForFinished(StartTimeoutMs);
  if (!Ended)
    Process.kill();
  if (Ended && Process.exitStatus() == QProcess::NormalExit && Process.exitCode() == 0)
    return {};
  Process.waitForFinished(EndTimeoutMs);
  const QString Output = QString::fromUtf8(Process.readAll()).trimmed();
  return Program + " failed: " + (Output.isEmpty() ? Process.errorString() : Output);
}

} // namespace

QString MakeSshKey(const std::filesystem::path& File)
{
  return RunToEnd("ssh-keygen", {"-q", "-t", "ed25519", "-N", "", "-C", "unslant test", "-f",
                                 QString::fromStdString(File.string())});
}

QString WhyNoSshHosts()
{
  if (::geteuid() != 0)
    return "the ssh hosts need root, for their namespaces and for sshd's logins";
  const std::pair<const char*, const char*> Needed[] = {
    {"sshd", "openssh-server"}, {"ssh", "openssh-client"}, {"ssh-keygen", "openssh-client"},
    {"rsync", "rsync"},         {"parallel", "parallel"},  {"unshare", "util-linux"},
    {"mount", "mount"}};
  for (const auto& [Program, Package] : Needed)
    if (FindProgram(Program).isEmpty())
      return QString("%1 is not installed (Debian package %2)").arg(Program, Package);
  const QString Namespaces =
    RunToEnd("unshare", {"--mount", "--propagation", "private", "--pid", "--fork", "true"});
  return Namespaces.isEmpty() ? QString() : "no mount and pid namespaces here: " + Namespaces;
}

TSshHost::TSshHost(std::string Name, std::filesystem::path Dir) :
  FName(std::move(Name)),
  FDir(std::move(Dir))
{
}

TSshHost::~TSshHost()
{
  End();
}

QString TSshHost::Start(const std::filesystem::path& AuthorizedKeys, const QString& RemotePath)
{
  std::filesystem::create_directories(FDir / "run" / "sshd");
  std::filesystem::create_directories(Home());
  std::filesystem::permissions(Home(), std::filesystem::perms::owner_all);
  if (const QString Error = MakeSshKey(FDir / "host_key"); !Error.isEmpty())
    return Error;
  QString Error;
  // Another program may take the free port before sshd does; sshd then tries another.
  for (int Attempt = 0; Attempt < 5; ++Attempt) {
    FPort = FreeLoopbackPort();
    WriteConfig(AuthorizedKeys, RemotePath);
    Error = Listen();
    if (!Error.contains("Address already in use"))
      break;
  }
  return Error;
}

void TSshHost::WriteConfig(const std::filesystem::path& AuthorizedKeys,
                           const QString& RemotePath) const
{
  std::ofstream Config(FDir / "sshd_config");
  Config << "ListenAddress 127.0.0.1:" << FPort << "\n"
         << "HostKey " << Quoted((FDir / "host_key").string()) << "\n"
         << "PidFile " << Quoted((FDir / "sshd.pid").string()) << "\n"
         << "AuthorizedKeysFile " << Quoted(AuthorizedKeys.string()) << "\n";
  // The keys lie in the test's folder, below the temporary folder that every user may write.
  Config << "StrictModes no\n"
         << "PermitRootLogin prohibit-password\n"
         << "PasswordAuthentication no\n"
         << "KbdInteractiveAuthentication no\n"
         << "UsePAM no\n"
         << "UseDNS no\n"
         << "PrintMotd no\n"
         << "PrintLastLog no\n"
         << "PermitUserRC no\n"
         << "X11Forwarding no\n"
         << "AllowAgentForwarding no\n"
         << "AllowTcpForwarding no\n"
         << "SetEnv " << Quoted("PATH=" + RemotePath.toStdString()) << "\n";
}

QString TSshHost::Listen()
{
  std::filesystem::remove(LogFile());
  FOutput.clear();
  FSshd.setProcessChannelMode(QProcess::MergedChannels);
  FSshd.setStandardInputFile(QProcess::nullDevice());
  // The host ends with the test, whatever ends the test: unshare with it, sshd with unshare.
  FSshd.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
  // sshd logs into a file, which no one has to read for it to go on.
  const QString Script = "mount --bind \"$1/run\" /run && mount --bind \"$1/home\" \"$2\""
                         " && exec \"$3\" -D -E \"$1/sshd.log\" -f \"$1/sshd_config\"";
  const passwd* User = ::getpwuid(::geteuid());
  FSshd.start("unshare", {"--mount", "--propagation", "private", "--pid", "--fork", "--kill-child",
                          "sh", "-c", Script, "sh", QString::fromStdString(FDir.string()),
                          QString::fromLocal8Bit(User != nullptr ? User->pw_dir : "/root"),
                          FindProgram("sshd")});
  const QDeadlineTimer Deadline(StartTimeoutMs);
  // Waiting for sshd's end is the pause between two looks at its log.
  while (!Listening() && !Deadline.hasExpired() && FSshd.state() != QProcess::NotRunning)
    FSshd.waitForFinished(PollMs);
  if (Listening())
    return {};
  End();
  return QString("sshd of %1 did not start: %2").arg(QString::fromStdString(FName), Log());
}

bool TSshHost::End()
{
  if (FSshd.state() == QProcess::NotRunning)
    return true;
  // unshare waits for sshd, whose end the kernel completes only once every other process of its
  // namespace has ended: when unshare has ended, nothing of the host runs any more.
  const pid_t Sshd = FirstChild(FSshd.processId());
  ::kill(Sshd > 0 ? Sshd : static_cast<pid_t>(FSshd.processId()), SIGKILL);
  if (FSshd.waitForFinished(EndTimeoutMs))
    return true;
  FSshd.kill();
  FSshd.waitForFinished(EndTimeoutMs);
  return false;
}

std::string TSshHost::PublicKey() const
{
  std::ifstream File(FDir / "host_key.pub");
  std::string Type;
  std::string Key;
  File >> Type >> Key;
  return Type + " " + Key;
}

bool TSshHost::Listening()
{
  return Log().contains("Server listening on");
}

int TSshHost::Logins()
{
  return static_cast<int>(Log().count("Accepted publickey for "));
}

QString TSshHost::Log()
{
  FOutput += QString::fromUtf8(FSshd.readAll());
  QFile File(QString::fromStdString(LogFile().string()));
  return FOutput + (File.open(QIODevice::ReadOnly) ? QString::fromUtf8(File.readAll()) : QString());
}

TSshHosts::TSshHosts(const std::vector<std::string>& Names, std::filesystem::path Dir) :
  FDir(std::move(Dir))
{
  for (const std::string& Name : Names)
    FHosts.push_back(std::make_unique<TSshHost>(Name, FDir / Name));
}

QString TSshHosts::Start(const QString& RemotePath)
{
  std::filesystem::create_directories(SshDir());
  if (const QString Error = MakeSshKey(FDir / "user_key"); !Error.isEmpty())
    return Error;
  for (const auto& Host : FHosts)
    if (const QString Error = Host->Start(FDir / "user_key.pub", RemotePath); !Error.isEmpty())
      return Error;
  WriteClientConfig();
  return {};
}

bool TSshHosts::End()
{
  bool Ended = true;
  for (const auto& Host : FHosts)
    Ended = Host->End() && Ended;
  return Ended;
}

void TSshHosts::WriteClientConfig() const
{
  const std::filesystem::path Config = FDir / "ssh_config";
  const std::filesystem::path KnownHosts = FDir / "known_hosts";
  const passwd* User = ::getpwuid(::geteuid());
  std::ofstream ConfigFile(Config);
  std::ofstream KnownHostsFile(KnownHosts);
  for (const auto& Host : FHosts) {
    ConfigFile << "Host " << Host->Name() << "\n"
               << "  HostName 127.0.0.1\n"
               << "  Port " << Host->Port() << "\n"
               << "  User " << (User != nullptr ? User->pw_name : "root") << "\n"
               << "  HostKeyAlias " << Host->Name() << "\n"
               << "  IdentityFile " << Quoted((FDir / "user_key").string()) << "\n"
               << "  IdentitiesOnly yes\n"
               << "  UserKnownHostsFile " << Quoted(KnownHosts.string()) << "\n"
               << "  GlobalKnownHostsFile /dev/null\n"
               << "  StrictHostKeyChecking yes\n"
               << "  UpdateHostKeys no\n"
               << "  BatchMode yes\n"
               << "  ConnectTimeout 20\n"
               << "  ServerAliveInterval 10\n"
               << "  ServerAliveCountMax 3\n";
    KnownHostsFile << Host->Name() << " " << Host->PublicKey() << "\n";
  }
  // ssh reads only the file of -F, so neither /etc/ssh nor the user's ~/.ssh.
  const std::filesystem::path Ssh = SshDir() / "ssh";
  std::ofstream(Ssh) << "#!/bin/sh\nexec " << ShellQuoted(FindProgram("ssh").toStdString())
                     << " -F " << ShellQuoted(Config.string()) << " \"$@\"\n";
  std::filesystem::permissions(Ssh, std::filesystem::perms::owner_all);
}
