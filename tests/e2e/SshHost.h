// SPDX-License-Identifier: MIT
// Hosts to reach over ssh for the README's commands across machines, all on this machine: each an
// sshd on 127.0.0.1 in a mount and a pid namespace of its own.
#pragma once

#include <QProcess>
#include <QString>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

// An ssh key pair made with ssh-keygen: File and File.pub. An empty text when it was made, else why
// not.
QString MakeSshKey(const std::filesystem::path& File);

// What keeps hosts from being started here, or an empty text.
QString WhyNoSshHosts();

// One host. In its namespaces the login user's home is a folder of the host's, empty at the start,
// and /run another, for sshd's privilege separation folder; the machine's own home, /run and ssh
// configuration are never touched. sshd is the first process of its pid namespace: when it ends,
// the kernel ends every process left there, so ending the host ends everything that ran on it.
class TSshHost {
public:
  TSshHost(std::string Name, std::filesystem::path Dir);
  ~TSshHost();
  TSshHost(const TSshHost&) = delete;
  TSshHost& operator=(const TSshHost&) = delete;

  // Starts sshd, which lets in the keys of AuthorizedKeys and runs commands with RemotePath as
  // their PATH. An empty text once it listens, else why it does not.
  QString Start(const std::filesystem::path& AuthorizedKeys, const QString& RemotePath);
  // Ends sshd and everything that ran on the host; false when that did not end in time.
  bool End();

  [[nodiscard]] const std::string& Name() const { return FName; }
  [[nodiscard]] int Port() const { return FPort; }
  // The login user's home there.
  [[nodiscard]] std::filesystem::path Home() const { return FDir / "home"; }
  // The host's public key, as a known_hosts line names it: "ssh-ed25519 AAAA...".
  [[nodiscard]] std::string PublicKey() const;
  // How many logins sshd has let in so far.
  [[nodiscard]] int Logins();
  // sshd's log so far, and what it and unshare printed.
  [[nodiscard]] QString Log();

private:
  void WriteConfig(const std::filesystem::path& AuthorizedKeys, const QString& RemotePath) const;
  QString Listen();
  bool Listening();
  [[nodiscard]] std::filesystem::path LogFile() const { return FDir / "sshd.log"; }

  std::string FName;
  std::filesystem::path FDir;
  int FPort = 0;
  QProcess FSshd;
  QString FOutput;
};

// Hosts by name, and on this machine an ssh that reaches them by those names: a user key they all
// let in, their host keys known, and no file of the machine's own ssh read.
class TSshHosts {
public:
  TSshHosts(const std::vector<std::string>& Names, std::filesystem::path Dir);

  // Starts every host, commands there with RemotePath as their PATH. An empty text once all
  // listen, else why one does not.
  QString Start(const QString& RemotePath);
  // Ends every host; false when one did not end in time.
  bool End();

  [[nodiscard]] const std::vector<std::unique_ptr<TSshHost>>& All() const { return FHosts; }
  // The folder of the ssh that knows the hosts, to put first on PATH: GNU parallel and rsync run
  // "ssh".
  [[nodiscard]] std::filesystem::path SshDir() const { return FDir / "bin"; }

private:
  void WriteClientConfig() const;

  std::filesystem::path FDir;
  std::vector<std::unique_ptr<TSshHost>> FHosts;
};
